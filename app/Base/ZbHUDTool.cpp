/*
 * Installs the app's default progress-overlay style: a 70% black panel with white content, a fixed
 * 15-point system font, centred, with corner radius 5.
 */
#include "Base/ZbHUDTool.h"

#include "platform/ui/ProgressOverlay.h"

namespace app {

void ZbHUDTool::load()
{
    plat::ProgressOverlay::Style style;
    style.backgroundColor = QColor::fromRgbF(0, 0, 0, 0.7f);
    style.foregroundColor = QColor(Qt::white);
    style.minimumDismissTimeInterval = 2.0;
    style.font = plat::Font::unadjustedSystemFontOfSize(15);
    style.maskType = plat::ProgressOverlay::MaskType::Clear;
    style.offsetFromCenter = QPointF(0, 0);
    style.cornerRadius = 5;
    plat::ProgressOverlay::setDefaultStyle(style);
}

} // namespace app
