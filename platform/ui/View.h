#pragma once

#include <any>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

class QAbstractAnimation;

#include "platform/ui/Color.h"
#include "platform/ui/ViewAnimation.h"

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
    // A scale transform about the view's centre (1 is the identity). It changes how the view and
    // its subviews are drawn, not its frame; touches are still judged by the frame.
    qreal scale() const { return scale_; }
    void setScale(qreal scale);
    bool isHidden() const { return QWidget::isHidden(); }
    void setHidden(bool hidden) { QWidget::setVisible(!hidden); }
    bool isUserInteractionEnabled() const { return userInteraction_; }
    void setUserInteractionEnabled(bool enabled);
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    // Layer look: corner radius, border; the background is drawn with them.
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal r);
    // Subviews are always cut to the view's rectangle; with clipping on they (and the view) are
    // also cut to its rounded corners.
    bool clipsToBounds() const { return clipsToBounds_; }
    void setClipsToBounds(bool clips);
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

    // Animations. Inside `animations`, every change of the alpha, frame or scale of any view is
    // animated over `duration` seconds from what is shown now to the new value. The new values
    // are the views' values at once (alpha(), frame(), scale() answer them, and layout follows
    // them); what is drawn follows over the duration (the presentation values below). A frame
    // change whose size changes lays the subviews out inside the block, so their new frames are
    // animated too. `completion` runs on the main queue once every animation of the call has
    // ended, with finished = false when one of them was cut short (its view went away, or its
    // property was set again directly or by a later animation); a call that changes nothing
    // completes on the main queue with finished = true. Main thread only.
    using AnimationCompletion = std::function<void(bool finished)>;
    static void animate(double duration, const std::function<void()>& animations, AnimationCompletion completion = {},
                        AnimationCurve curve = AnimationCurve::EaseInOut);
    // Runs the scale through the keyframes over `duration` seconds; the scale becomes the last
    // value at once and is drawn as the keyframes say until the animation ends. Keyframes that are
    // not valid set the last value (if any) without animation.
    void animateScaleKeyframes(double duration, const ScaleKeyframes& keyframes, AnimationCompletion completion = {});
    // What is drawn now; equal to the values above when nothing runs.
    qreal presentationAlpha() const { return shownAlpha_; }
    QRectF presentationFrame() const { return shownFrame_; }
    qreal presentationScale() const { return shownScale_; }
    // The running animation of a property, or null. Its current time may be set while it is
    // paused, to show the property at that moment.
    QAbstractAnimation* animationForKey(AnimatedProperty property) const;
    // Ends every running animation of this view (not finished); the view shows its values.
    void removeAllAnimations();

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
    class PropertyAnimation;

    // Changes what is drawn, not the values.
    void showAlpha(qreal alpha);
    void showFrame(const QRectF& frame);
    void showScale(qreal scale);
    // Shows the property's value (what an ended animation leaves).
    void settle(AnimatedProperty property);
    void applyEffect();
    void updateMouseTransparency();
    void updateCornerMask();
    // Records the property in the open animation block, if any; true when it was recorded.
    bool recordAnimatedChange(AnimatedProperty property);
    void startAnimation(AnimatedProperty property, PropertyAnimation* animation);
    void cancelAnimation(AnimatedProperty property);
    void cancelAllAnimations();

    QRectF frame_;
    QRectF shownFrame_;
    Color backgroundColor_;
    qreal alpha_ = 1.0;
    qreal shownAlpha_ = 1.0;
    qreal scale_ = 1.0;
    qreal shownScale_ = 1.0;
    bool userInteraction_ = true;
    int tag_ = 0;
    qreal cornerRadius_ = 0;
    bool clipsToBounds_ = false;
    qreal borderWidth_ = 0;
    Color borderColor_;
    bool layoutPending_ = false;
    std::map<std::string, std::any> associated_;
    std::map<AnimatedProperty, QPointer<PropertyAnimation>> animations_;
};

// The view's rectangle rounded to whole device-independent pixels the way it is placed; a side
// that is longer than 0 but rounds to 0 (a hairline) becomes one pixel.
QRect roundedRect(const QRectF& r);

} // namespace plat
