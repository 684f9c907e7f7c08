#pragma once

#include <QMarginsF>
#include <QSizeF>
#include <QString>

namespace plat {

// The device the app believes it runs on: model text, screen size in points, scale and safe-area
// insets. The desktop window is sized from it; layout formulas read it. Tests set it per case.
struct ScreenProfile {
    QString model = QStringLiteral("iPhone"); // "iPhone", "iPad", "iPod touch"
    QSizeF size{375, 667};                    // points, portrait
    qreal scale = 2.0;                        // pixels per point
    QMarginsF safeArea{0, 20, 0, 0};          // left, top, right, bottom in points
    QString systemVersion = QStringLiteral("13.0");

    bool isPhone() const { return model == QLatin1String("iPhone"); }
    qreal hairline() const { return 1.0 / scale; }

    // Built-in profiles: "iphone" (375×667 @2x), "iphone-x" (375×812 @3x, notch insets),
    // "iphone-plus" (414×736 @3x), "iphone-se" (320×568 @2x), "ipad" (768×1024 @2x).
    static ScreenProfile named(const QString& name);

    static const ScreenProfile& current();
    static void setCurrent(const ScreenProfile& profile);
    // The profile named by WS_SCREEN, else "iphone".
    static ScreenProfile fromEnvironment();
};

} // namespace plat
