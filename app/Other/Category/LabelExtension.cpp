/*
 * Builds labels with text, colour and font set; the second builder also wraps, aligns and sizes
 * the label to its text.
 */
#include "Other/Category/LabelExtension.h"

namespace app {

plat::Label* LabelExtension::labelWithText(const QString& text, const plat::Font& font, const plat::Color& textColor)
{
    auto* label = new plat::Label();
    label->setText(text);
    label->setTextFont(font);
    label->setTextColor(textColor);
    return label;
}

plat::Label* LabelExtension::labelWithTitle(const QString& text, const plat::Color& color, qreal fontSize,
                                            Qt::Alignment alignment)
{
    auto* label = new plat::Label();
    label->setText(text);
    label->setTextColor(color);
    label->setTextFont(plat::Font::systemFontOfSize(fontSize));
    // Zero lines means no line limit, so the sizeToFit below measures the wrapped text.
    label->setNumberOfLines(0);
    label->setTextAlignment(alignment);
    label->sizeToFit();
    return label;
}

} // namespace app
