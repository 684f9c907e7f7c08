#pragma once

#include <functional>

#include <QColor>
#include <QString>

#include "platform/ui/Button.h"

namespace app {

// The app's shared button operations: the standard button, the per-button action callback and
// the image–title inset layouts.
struct ButtonExtension {
    using ActionBlock = std::function<void(plat::Button*)>;

    // The standard app button: the named image (and "<name>_highlighted" when highlighted), corner
    // radius 1, the title in white with the system font of size 16, the app's blue background,
    // sized to fit; the action (when given) runs on touch-up-inside while its target lives.
    template <typename T = plat::Button>
    static T* buttonWithTitle(const QString& title, const QString& imageName, QObject* target, ActionBlock action)
    {
        T* button = new T();
        configureStandard(button, title, imageName, target, std::move(action));
        return button;
    }
    static plat::Button* buttonWithTitle(const QString& title, const QColor& color, qreal fontSize, const QString& imageName,
                                         const QString& backImageName);
    static plat::Button* buttonWithTitle(const QString& title, const QColor& titleColor, const QString& backImageName);

    // The button's action callback, kept with the button while its context (the object the
    // callback belongs to) lives; empty once the context is gone.
    static ActionBlock actionBlock(const plat::Button* button);
    static void setActionBlock(plat::Button* button, QObject* context, ActionBlock block);
    // Stores the callback and makes a tap (touch-up-inside) call it.
    static void addActionBlock(plat::Button* button, QObject* context, ActionBlock block);
    static void btnTapped(plat::Button* sender);

    // Style 0: image above the title, 1: left of it, 2: below, 3: right of it, `space` points
    // apart; any other style resets the insets. Reads the current layout of image and title.
    static void layoutButtonWithEdgeInsetsStyle(plat::Button* button, unsigned style, qreal space);
    // Type 0 puts the title 2 points under the image; other types change nothing.
    static void setTitlePositionWithType(plat::Button* button, int type);

private:
    static void configureStandard(plat::Button* button, const QString& title, const QString& imageName, QObject* target,
                                  ActionBlock action);
};

} // namespace app
