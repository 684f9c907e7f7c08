#pragma once

#include <QPointer>

#include "platform/ui/View.h"

namespace plat {

class Label;
class RefreshHeader;
class ScrollView;

// The load-more footer of a scroll view: it sits after the content and starts loading (sends
// loadingStarted, its action) when the user's scrolling brings it into view: once per drag, never
// from a layout or a programmatic offset, never while it is loading or the refresh header is
// refreshing. It stays loading until endRefreshing. Main thread only.
class LoadMoreFooter : public View {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 44;

    explicit LoadMoreFooter(QWidget* parent = nullptr);

    bool isRefreshing() const { return loading_; }
    // Starts loading at once (not while loading).
    void beginRefreshing();
    void endRefreshing();

    // The scroll view it serves and the header whose refreshing holds it back.
    void attachTo(ScrollView* scrollView, RefreshHeader* header);

signals:
    void loadingStarted();

protected:
    void layoutSubviews() override;

private:
    void userScrolled();

    QPointer<ScrollView> scrollView_;
    QPointer<RefreshHeader> header_;
    Label* label_;
    bool loading_ = false;
    bool armed_ = false; // a drag began since the last start
};

} // namespace plat
