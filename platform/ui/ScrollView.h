#pragma once

#include "platform/ui/View.h"

class QScroller;

namespace plat {

// A view that shows a larger content through its bounds, moved by the content offset (the content
// point at the view's top-left). The user drags it with the mouse or a finger; it flicks on and
// bounces back at its ends like a phone's (Qt's kinetic scroller). Subclasses place their content
// in layoutContent(), which runs whenever the offset or the size changes. Main thread only.
class ScrollView : public View {
    Q_OBJECT
public:
    explicit ScrollView(QWidget* parent = nullptr);
    ~ScrollView() override;

    QPointF contentOffset() const { return offset_; }
    // Moves the content; a programmatic change, never reported as the user's scrolling.
    void setContentOffset(const QPointF& offset);
    QSizeF contentSize() const { return contentSize_; }
    void setContentSize(const QSizeF& size);
    // Extra room around the content that the offsets may reach (the top one holds a refreshing
    // header, for instance).
    EdgeInsets contentInset() const { return inset_; }
    void setContentInset(const EdgeInsets& inset);
    // While off, the user cannot drag the view; programmatic offsets still apply.
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);

    // The offsets the content rests at: from -inset.top to the end of the content.
    qreal minimumOffsetY() const;
    qreal maximumOffsetY() const;

    bool isDragging() const { return dragging_; }
    // Whether the user's drag or the flick after it still moves the content.
    bool isTracking() const { return tracking_; }

    // What a user's drag does, step by step; the kinetic scroller calls these, and so may a test.
    void userDragBegan();
    void userScrolledTo(const QPointF& offset);
    void userDragEnded();
    void userScrollEnded();

signals:
    // Every change of the offset.
    void didScroll();
    // A change of the offset made by the user's drag or the flick after it.
    void userDidScroll();
    void willBeginDragging();
    void didEndDragging();
    // The user's drag and its flick have come to rest.
    void didEndScrolling();

protected:
    virtual void layoutContent() {}
    void layoutSubviews() override;
    bool event(QEvent* event) override;

private:
    void applyOffset(const QPointF& offset);
    // Tells the scroller the range again after it changed.
    void rangeChanged();

    QPointF offset_;
    QSizeF contentSize_;
    EdgeInsets inset_;
    bool scrollEnabled_ = true;
    bool dragging_ = false;
    bool tracking_ = false;
};

} // namespace plat
