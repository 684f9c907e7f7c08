/*
 * Turns integers and "#RRGGBB" texts into opaque colours, each channel one byte divided by 255.
 */
#include "Other/Category/ColorExtension.h"

namespace app {

namespace {
QColor fromBits(quint32 v)
{
    // For 0x123456 the channels are 0x12, 0x34 and 0x56 over 255; bits above the low 24 are
    // ignored.
    return QColor::fromRgbF(float((v >> 16) & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f, float(v & 0xFF) / 255.0f, 1.0f);
}
} // namespace

QColor ColorExtension::colorFromRGB(int rgb)
{
    return fromBits(quint32(rgb));
}

QColor ColorExtension::xr_colorFromHexString(const QString& text)
{
    // Like a scanner: read the longest run of hexadecimal digits after the first character.
    quint64 value = 0;
    for (const QChar c : QStringView(text).mid(1)) {
        bool isHex = false;
        const int digit = QString(c).toInt(&isHex, 16);
        if (!isHex)
            break;
        // Clamping keeps a long run of digits within 32 bits; it saturates and its low 24 bits
        // give white.
        value = std::min<quint64>(value * 16 + quint64(digit), 0xFFFFFFFFull);
    }
    return fromBits(quint32(value));
}

std::optional<QColor> ColorExtension::stringTOColor(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const auto pair = [&](int at) {
        bool ok = false;
        const int v = text.mid(at, 2).toInt(&ok, 16);
        // A pair that does not parse, or lies past the end of the text, gives 0 for its channel.
        return ok ? float(v) / 255.0f : 0.0f;
    };
    return QColor::fromRgbF(pair(1), pair(3), pair(5), 1.0f);
}

} // namespace app
