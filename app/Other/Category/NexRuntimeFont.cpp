/*
 * Installs a process-wide adjuster that scales system font sizes with the screen width.
 */
#include "Other/Category/NexRuntimeFont.h"

#include <mutex>

#include "platform/ui/ScreenProfile.h"

namespace app {

void NexRuntimeFont::load()
{
    static std::once_flag once;
    // call_once keeps repeated or concurrent loads from installing the adjuster twice.
    std::call_once(once, [] { plat::Font::setSystemFontSizeAdjuster(&NexRuntimeFont::adjustedSize); });
}

qreal NexRuntimeFont::adjustedSize(qreal size)
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal base = screen.isPhone() ? 375.0 : 768.0;
    // A 16-point request on a 414-wide phone gives 16 × 414 / 375 ≈ 17.7.
    return size * screen.size.width() / base;
}

plat::Font NexRuntimeFont::adjustFont(qreal size)
{
    return plat::Font::unadjustedSystemFontOfSize(adjustedSize(size));
}

} // namespace app
