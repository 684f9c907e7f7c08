#pragma once

#include <QColor>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"

namespace plat {

// The look of every navigation bar of the app, set once through NavigationBar::appearance() and
// read by each bar whenever it draws (dynamic colours resolve at paint time).
struct NavigationBarAppearance {
    Color barTintColor = QColor(248, 248, 248); // the bar's background, also behind the status band
    bool translucent = true; // content may extend under a translucent bar
    Color titleColor = QColor(Qt::black);
    Font titleFont = Font::boldSystemFontOfSize(17);
    Color tintColor = QColor(0, 122, 255); // bar button items and the back arrow
};

} // namespace plat
