#pragma once

#include <QtGlobal>

namespace app {

// The top bar of a screen that draws its own instead of a navigation bar: 88 points with a
// 44-point status band on a home-indicator device (system 11 or later, with a bottom safe-area
// inset on the app's window), else 64 with a 20-point band. Main thread.
struct OwnTopBar {
    qreal height = 64;
    qreal statusBand = 20;

    static OwnTopBar current();
};

} // namespace app
