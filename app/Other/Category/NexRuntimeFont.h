#pragma once

#include "platform/ui/Font.h"

namespace app {

// App-wide scaling of the regular system font with the screen width: once loaded, every request
// for the system font of a size gets size × screen width ÷ 375 on an iPhone (÷ 768 on any other
// device). Bold and text-style fonts keep their sizes.
struct NexRuntimeFont {
    // Installs the scaling for the rest of the process (idempotent).
    static void load();
    // The scaled system font of the size, for the screen as it is now.
    static plat::Font adjustFont(qreal size);
    static qreal adjustedSize(qreal size);
};

} // namespace app
