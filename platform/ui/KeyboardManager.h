#pragma once

#include <optional>

#include <QObject>

#include "platform/ui/Font.h"

namespace plat {

// How the previous/next buttons of the keyboard toolbar order the text fields of a screen.
enum class ToolbarManageBehaviour { BySubviews, ByTag, ByPosition };

// The process-wide keyboard-avoidance manager serving every text field. A desktop has no
// on-screen keyboard to avoid and no toolbar above it: the toolbar settings are kept as
// settings. What it does is resign the keyboard: while enabled and shouldResignOnTouchOutside
// is set, a press anywhere outside a text field takes the focus away from the text field that
// has it; the press itself still goes where it was aimed (a button still gets its tap).
// Main thread only.
class KeyboardManager : public QObject {
    Q_OBJECT
public:
    static KeyboardManager& shared();

    bool isEnabled() const { return enable_; }
    void setEnable(bool enable);
    bool shouldResignOnTouchOutside() const { return resignOnTouchOutside_; }
    void setShouldResignOnTouchOutside(bool resign);

    bool shouldToolbarUsesTextFieldTintColor() const { return toolbarUsesTint_; }
    void setShouldToolbarUsesTextFieldTintColor(bool uses) { toolbarUsesTint_ = uses; }
    ToolbarManageBehaviour toolbarManageBehaviour() const { return toolbarBehaviour_; }
    void setToolbarManageBehaviour(ToolbarManageBehaviour behaviour) { toolbarBehaviour_ = behaviour; }
    bool isEnableAutoToolbar() const { return autoToolbar_; }
    void setEnableAutoToolbar(bool enable) { autoToolbar_ = enable; }
    bool shouldShowToolbarPlaceholder() const { return showPlaceholder_; }
    void setShouldShowToolbarPlaceholder(bool show) { showPlaceholder_ = show; }
    // The font of the placeholder shown in the toolbar; nothing means the toolbar's own default.
    std::optional<Font> placeholderFont() const { return placeholderFont_; }
    void setPlaceholderFont(std::optional<Font> font) { placeholderFont_ = font; }
    // Points kept between the bottom of the text field and the top of the keyboard.
    qreal keyboardDistanceFromTextField() const { return keyboardDistance_; }
    void setKeyboardDistanceFromTextField(qreal distance) { keyboardDistance_ = distance; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyboardManager();
    // Watches the application's events once the application exists.
    void ensureInstalled();

    bool enable_ = true;
    bool resignOnTouchOutside_ = false;
    bool toolbarUsesTint_ = false;
    ToolbarManageBehaviour toolbarBehaviour_ = ToolbarManageBehaviour::BySubviews;
    bool autoToolbar_ = true;
    bool showPlaceholder_ = true;
    std::optional<Font> placeholderFont_;
    qreal keyboardDistance_ = 10;
    bool installed_ = false;
};

} // namespace plat
