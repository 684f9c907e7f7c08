#include "Base/ZbView.h"

namespace app {

ZbView::ZbView(const QRectF& frame, QWidget* parent)
    : plat::View(frame, parent)
{
}

void ZbView::init()
{
    runHooks();
}

void ZbView::initWithViewModel(QObject*)
{
    runHooks();
}

void ZbView::runHooks()
{
    zb_setSubViews();
    zb_bindViewModel();
}

} // namespace app
