/*
 * Keeps one process-wide interface style in a static slot and resolves colours against it. A
 * dynamic colour asks its provider for every resolution, while a fixed one returns its stored
 * value whatever the style.
 */
#include "platform/ui/Color.h"

#include <QApplication>
#include <QWidget>

namespace plat {

namespace {
InterfaceStyle& styleSlot()
{
    // Initialised once, on the first call: only the value "dark" of WS_APPEARANCE gives Dark;
    // anything else, or no variable, gives Light.
    static InterfaceStyle style = qEnvironmentVariable("WS_APPEARANCE") == QLatin1String("dark") ? InterfaceStyle::Dark
                                                                                                 : InterfaceStyle::Light;
    return style;
}
} // namespace

InterfaceStyle currentInterfaceStyle()
{
    return styleSlot();
}

void setCurrentInterfaceStyle(InterfaceStyle style)
{
    styleSlot() = style;
    // Repaints every widget so that dynamic colours, resolved while painting, take the new style;
    // skipped when there is no QApplication.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* w : QApplication::allWidgets())
            w->update();
}

Color Color::dynamic(std::function<QColor(InterfaceStyle)> provider)
{
    Color c;
    c.provider_ = std::move(provider);
    return c;
}

QColor Color::resolved(InterfaceStyle style) const
{
    if (provider_)
        return provider_(style);
    // A default-constructed colour has neither, so it draws as fully transparent.
    return fixed_.isValid() ? fixed_ : QColor(0, 0, 0, 0);
}

} // namespace plat
