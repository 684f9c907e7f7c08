#pragma once

#include <any>
#include <map>
#include <string>

#include <QMarginsF>
#include <QRectF>
#include <QWidget>

#include "platform/ui/Color.h"

namespace plat {

using EdgeInsets = QMarginsF; // left, top, right, bottom in points

// The base of every visible element. Its frame is kept in floating-point points in the
// superview's coordinates; the Qt widget is placed at the rounded frame.
class View : public QWidget {
    Q_OBJECT
public:
    explicit View(QWidget* parent = nullptr);
    explicit View(const QRectF& frame, QWidget* parent = nullptr);
    ~View() override;

    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);
    QRectF bounds() const { return {QPointF(0, 0), frame_.size()}; }
    QPointF center() const { return frame_.center(); }
    void setCenter(const QPointF& c);

    const Color& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const Color& color);
    qreal alpha() const { return alpha_; }
    void setAlpha(qreal alpha);
    bool isHidden() const { return QWidget::isHidden(); }
    void setHidden(bool hidden) { QWidget::setVisible(!hidden); }
    bool isUserInteractionEnabled() const { return userInteraction_; }
    void setUserInteractionEnabled(bool enabled);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Layer look: corner radius, border; the background is drawn with them.
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal r);
    void setBorder(qreal width, const Color& color);

    // The view tree. Adding a view that has a superview moves it.
    void addSubview(QWidget* view);
    void insertSubviewAtIndex(QWidget* view, int index);
    void bringSubviewToFront(QWidget* view);
    View* superview() const;
    QList<QWidget*> subviews() const;
    // Detaches the view from its superview and releases it (deleted once control returns to the
    // event loop, so a view may remove itself from inside its own callbacks).
    void removeFromSuperview();

    // Sizing: the size that best fits its content within the given size.
    virtual QSizeF sizeThatFits(const QSizeF& size) const;
    void sizeToFit();
    // Called whenever the bounds change, and after setNeedsLayout once control returns.
    virtual void layoutSubviews() {}
    void setNeedsLayout();
    void layoutIfNeeded();

    // Objects carried by the view for its lifetime, under a key of the caller's.
    void setAssociatedObject(const std::string& key, std::any value);
    const std::any* associatedObject(const std::string& key) const;

    // The safe-area insets of the window the view belongs to.
    EdgeInsets safeAreaInsets() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Draws the background (colour, corner radius, border); subclasses call it before their content.
    void paintBackground(QPainter& painter) const;

private:
    QRectF frame_;
    Color backgroundColor_;
    qreal alpha_ = 1.0;
    bool userInteraction_ = true;
    int tag_ = 0;
    qreal cornerRadius_ = 0;
    qreal borderWidth_ = 0;
    Color borderColor_;
    bool layoutPending_ = false;
    std::map<std::string, std::any> associated_;
};

// The view's rectangle rounded to whole device-independent pixels the way it is placed.
QRect roundedRect(const QRectF& r);

} // namespace plat
