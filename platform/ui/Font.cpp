#include "platform/ui/Font.h"

#include <QFontDatabase>

namespace plat {

namespace {
Font::SizeAdjuster& adjuster()
{
    static Font::SizeAdjuster a;
    return a;
}
} // namespace

Font Font::systemFontOfSize(qreal size)
{
    const SizeAdjuster& adjust = adjuster();
    return {adjust ? adjust(size) : size, false};
}

Font Font::boldSystemFontOfSize(qreal size)
{
    return {size, true};
}

Font Font::unadjustedSystemFontOfSize(qreal size)
{
    return {size, false};
}

Font Font::preferredBodyFont()
{
    return {17, false};
}

void Font::setSystemFontSizeAdjuster(SizeAdjuster a)
{
    adjuster() = std::move(a);
}

QFont Font::toQFont() const
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setStyleHint(QFont::SansSerif);
    // Pixel sizes are whole numbers; keep the fractional size as close as Qt allows.
    f.setPixelSize(std::max(1, qRound(pointSize)));
    f.setBold(bold);
    return f;
}

} // namespace plat
