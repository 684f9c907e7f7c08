#pragma once

#include <QtGlobal>

namespace app {

// The top bar of the screens that draw their own instead of a navigation bar: 88 points with a
// 44-point status band on system 11 and later when the window has a bottom safe-area inset (a
// phone without a home button), 64 with a 20-point band otherwise. Main thread only.
struct TopBarMetrics {
    qreal height = 64;
    qreal statusBand = 20;

    // For the key window (the screen profile's insets when there is none).
    static TopBarMetrics current();
};

} // namespace app
