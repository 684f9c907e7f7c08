#pragma once

#include <optional>

#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QStringList>

namespace plat {

// The device the app believes it runs on: model text, screen size in points, scale and safe-area
// insets. The desktop window is sized from it; layout formulas read it. Tests set it per case.
struct ScreenProfile {
    QString model = QStringLiteral("iPhone"); // "iPhone", "iPad", "iPod touch"
    QSizeF size{375, 667}; // points, portrait
    qreal scale = 2.0; // pixels per point
    QMarginsF safeArea{0, 20, 0, 0}; // left, top, right, bottom in points
    QString systemVersion = QStringLiteral("13.0");

    bool isPhone() const { return model == QLatin1String("iPhone"); }
    qreal hairline() const { return 1.0 / scale; }

    // Built-in profiles: "iphone" (375×667 @2x), "iphone-x" (375×812 @3x, notch insets),
    // "iphone-plus" (414×736 @3x), "iphone-se" (320×568 @2x), "ipad" (768×1024 @2x).
    // Names are matched without case and surrounding spaces.
    static std::optional<ScreenProfile> find(const QString& name);
    // The built-in profile of that name, else "iphone".
    static ScreenProfile named(const QString& name);
    // The built-in names, in the order above.
    static QStringList names();

    static const ScreenProfile& current();
    static void setCurrent(const ScreenProfile& profile);
    // The profile named by WS_SCREEN, "iphone" when it is unset or empty. An unknown name ends the
    // process with exit status 2 after writing the valid names to standard error: the window would
    // otherwise quietly stand for another device than the one asked for.
    static ScreenProfile fromEnvironment();
};

} // namespace plat
