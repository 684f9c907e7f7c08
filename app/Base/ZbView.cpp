/*
 * Both entry points run subview setup before binding. The refresh header and load-more footer are
 * made on first request and wired to the refresh and load-more hooks.
 */
#include "Base/ZbView.h"

#include "platform/ui/LoadMoreFooter.h"
#include "platform/ui/RefreshHeader.h"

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

plat::RefreshHeader* ZbView::freshHeader()
{
    // The QPointer turns null once the owning table deletes the header, so the next call makes and
    // wires a fresh one.
    if (!freshHeader_) {
        freshHeader_ = new plat::RefreshHeader(this);
        connect(freshHeader_, &plat::RefreshHeader::refreshingStarted, this, [this] { loadfreshData(); });
    }
    return freshHeader_;
}

plat::LoadMoreFooter* ZbView::freshFooter()
{
    if (!freshFooter_) {
        freshFooter_ = new plat::LoadMoreFooter(this);
        connect(freshFooter_, &plat::LoadMoreFooter::loadingStarted, this, [this] { loadMoreData(); });
    }
    return freshFooter_;
}

void ZbView::runHooks()
{
    zb_setSubViews();
    zb_bindViewModel();
}

} // namespace app
