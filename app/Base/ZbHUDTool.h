#pragma once

namespace app {

// Styles the progress overlay for the app. load() is the app's load-time hook: it runs once,
// before any screen exists and before the app-wide system-font scaling is installed, so the
// overlay's 15-point font is the same on every device.
struct ZbHUDTool {
    static void load();
};

} // namespace app
