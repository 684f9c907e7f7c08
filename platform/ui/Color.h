#pragma once

#include <functional>

#include <QColor>

namespace plat {

enum class InterfaceStyle { Unspecified, Light, Dark };

// The appearance the views are drawn in; views repaint when it changes.
InterfaceStyle currentInterfaceStyle();
void setCurrentInterfaceStyle(InterfaceStyle style);

// A colour that is either fixed or resolved afresh for the appearance it is drawn in.
class Color {
public:
    Color() = default; // no colour (clear)
    Color(const QColor& fixed)
        : fixed_(fixed)
    {
    } // NOLINT: a plain colour converts implicitly
    Color(Qt::GlobalColor c)
        : fixed_(c)
    {
    } // NOLINT
    static Color dynamic(std::function<QColor(InterfaceStyle)> provider);
    static Color clear() { return Color(QColor(0, 0, 0, 0)); }

    bool isNull() const { return !provider_ && !fixed_.isValid(); }
    bool isDynamic() const { return static_cast<bool>(provider_); }
    QColor resolved(InterfaceStyle style) const;
    QColor resolved() const { return resolved(currentInterfaceStyle()); }

private:
    QColor fixed_;
    std::function<QColor(InterfaceStyle)> provider_;
};

} // namespace plat
