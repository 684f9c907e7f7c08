#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QImage>
#include <QString>

#include "platform/core/ContextCallback.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace plat {

enum class ControlState { Normal, Highlighted, Disabled, Selected };
enum class ControlEvent { TouchDown, TouchUpInside, ValueChanged };

// A tappable control with a title and an image per state, laid out side by side and centred,
// each moved by its edge insets.
class Button : public View {
    Q_OBJECT
public:
    using Action = std::function<void(Button*)>;

    explicit Button(QWidget* parent = nullptr);
    ~Button() override;

    void setTitle(const QString& title, ControlState state = ControlState::Normal);
    QString titleForState(ControlState state) const;
    void setTitleColor(const Color& color, ControlState state = ControlState::Normal);
    Color titleColorForState(ControlState state) const;
    void setImage(const QImage& image, ControlState state = ControlState::Normal);
    QImage imageForState(ControlState state) const;
    void setBackgroundImage(const QImage& image, ControlState state = ControlState::Normal);
    QImage backgroundImageForState(ControlState state) const;
    Font titleFont() const { return titleFont_; }
    void setTitleFont(const Font& font);

    // What the button shows now, falling back to the normal state's values.
    ControlState state() const;
    QString currentTitle() const { return titleForState(state()); }
    QImage currentImage() const { return imageForState(state()); }

    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const EdgeInsets& insets);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const EdgeInsets& insets);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const EdgeInsets& insets);

    // Where the image and the title are drawn, in the button's coordinates.
    QRectF imageViewFrame() const;
    QRectF titleLabelFrame() const;
    // The title's own size on one line.
    QSizeF titleIntrinsicContentSize() const;

    // Enabled is Qt's own state (isEnabled, setEnabled): a button in a disabled view is disabled
    // too, drawn in its disabled state and deaf to touches.
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }

    // Target–action pairs: one entry per (target, action name, event); adding the same pair again
    // replaces its callback instead of adding a second entry. The callback belongs to its target:
    // the entry ends when the target is destroyed. A null target is refused.
    void addTarget(QObject* target, const QByteArray& action, Action callback, ControlEvent event = ControlEvent::TouchUpInside);
    void removeTarget(const QObject* target, const QByteArray& action, ControlEvent event = ControlEvent::TouchUpInside);
    int targetActionCount(ControlEvent event = ControlEvent::TouchUpInside) const;
    void sendActionsForControlEvents(ControlEvent event);

    QSizeF sizeThatFits(const QSizeF& size) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Entry {
        const QObject* target;
        QByteArray action;
        ControlEvent event;
        ContextCallback<void(Button*)> callback;
    };
    void dropTarget(QObject* target);
    QSizeF imageSize() const;
    void layoutContent(QRectF* image, QRectF* title) const;

    std::map<ControlState, QString> titles_;
    std::map<ControlState, Color> titleColors_;
    std::map<ControlState, QImage> images_;
    std::map<ControlState, QImage> backgroundImages_;
    Font titleFont_ = Font::unadjustedSystemFontOfSize(15);
    EdgeInsets contentInsets_, titleInsets_, imageInsets_;
    bool selected_ = false;
    bool highlighted_ = false;
    std::vector<Entry> entries_;
};

} // namespace plat
