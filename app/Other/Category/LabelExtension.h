#pragma once

#include <QString>

#include "platform/ui/Label.h"

namespace app {

struct LabelExtension {
    // A label with exactly these three set; everything else at the platform's defaults.
    static plat::Label* labelWithText(const QString& text, const plat::Font& font, const plat::Color& textColor);
    // A label with the system font of the size, as many lines as needed, the alignment, sized to fit.
    static plat::Label* labelWithTitle(const QString& text, const plat::Color& color, qreal fontSize, Qt::Alignment alignment);
};

} // namespace app
