#pragma once

#include <optional>

#include <QColor>
#include <QString>

namespace app {

struct ColorExtension {
    // 0xRRGGBB.
    static QColor colorFromRGB(int rgb);
    // "#RRGGBB": everything after the first character read as one hexadecimal number (black when
    // no hexadecimal digit follows).
    static QColor xr_colorFromHexString(const QString& text);
    // "#RRGGBB": the pairs at 1, 3 and 5; nothing for an empty text; black for a shorter text or
    // pairs that are not hexadecimal.
    static std::optional<QColor> stringTOColor(const QString& text);
};

} // namespace app
