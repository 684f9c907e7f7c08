/*
 * Drives the upload-history screen. viewDidLoad builds the white top bar with its title and
 * tappable back area, then creates the list view and starts its refresh. zb_addSubviews adds the
 * list and watches the root view so that a resize lays everything out again. layoutViews places
 * the bar, title, back image and list, and does nothing until both the bar and the list exist. The
 * view model and the list view are made on first use, and the list view takes the view model when
 * it is created.
 */
#include "Order/HistoryOrderListViewController.h"

#include <QEvent>

#include "Base/OwnTopBar.h"
#include "Order/HistoryViewModel.h"
#include "Other/Category/LabelExtension.h"
#include "platform/core/Bundle.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace app {

namespace {
constexpr qreal kTitleHeight = 44;
}

HistoryOrderListViewController::HistoryOrderListViewController(QObject* parent)
    : ZbViewController(parent)
{
}

HistoryOrderListViewController::~HistoryOrderListViewController() = default;

HistoryViewModel* HistoryOrderListViewController::viewmodel()
{
    // The order is copied in only when the view model is first made, so a setOrdermodel after this
    // point does not reach it.
    if (!viewmodel_) {
        viewmodel_ = ZbViewModel::make<HistoryViewModel>();
        // The view model is parented to the controller, so Qt deletes it together with the
        // controller.
        viewmodel_->setParent(this);
        if (ordermodel_)
            viewmodel_->setOrdermodel(*ordermodel_);
    }
    return viewmodel_;
}

HistoryOrderListview* HistoryOrderListViewController::mainview()
{
    if (!mainview_) {
        auto* list = new HistoryOrderListview();
        list->setObjectName(QStringLiteral("mainview"));
        // Passing the view model here makes it first, if needed, so the list can build its header
        // from the order.
        list->initWithViewModel(viewmodel());
        mainview_ = list;
    }
    return mainview_;
}

void HistoryOrderListViewController::viewDidLoad()
{
    ZbViewController::viewDidLoad();

    auto* bar = new plat::View();
    bar->setObjectName(QStringLiteral("topview"));
    bar->setBackgroundColor(QColor(Qt::white));
    title_ = LabelExtension::labelWithText(QStringLiteral("已上传单据"), plat::Font::systemFontOfSize(18), QColor(51, 51, 51));
    bar->addSubview(title_);

    auto* back = new plat::View();
    back->setObjectName(QStringLiteral("backArea"));
    backImage_ = new plat::ImageView(plat::Bundle::imageNamed(QStringLiteral("backimg")));
    back->addSubview(backImage_);
    // The recognizer is parented to the back area, and its recognized signal calls backAction.
    connect(new plat::TapGestureRecognizer(back), &plat::TapGestureRecognizer::recognized, this,
            &HistoryOrderListViewController::backAction);
    bar->addSubview(back);
    backArea_ = back;
    topview_ = bar;
    view()->addSubview(bar);

    mainview();
    // The first request goes out as the screen opens.
    mainview()->freshHeader()->beginRefreshing();
}

void HistoryOrderListViewController::zb_addSubviews()
{
    view()->addSubview(mainview());
    // Resizes of the root view reach eventFilter, which runs layoutViews again.
    view()->installEventFilter(this);
    layoutViews();
}

void HistoryOrderListViewController::layoutViews()
{
    if (!topview_ || !mainview_)
        return;
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal W = screen.size.width();
    const QRectF area = view()->bounds();
    const OwnTopBar bar = OwnTopBar::current();
    // The bar's height covers the status band plus the 44-high title row, and the title and back
    // area start below the band.
    topview_->setFrame(QRectF(0, 0, area.width(), bar.height));

    const qreal titleWidth = title_->intrinsicContentSize().width();
    title_->setFrame(QRectF((area.width() - titleWidth) / 2, bar.statusBand, titleWidth, kTitleHeight));
    // For example, a 375-wide phone gets a 40-wide back area and a 768-wide pad gets one 50 wide.
    const qreal backWidth = screen.isPhone() ? W * 40 / 375 : W * 50 / 768;
    backArea_->setFrame(QRectF(0, bar.statusBand, backWidth, kTitleHeight));
    const QSizeF image = backImage_->sizeThatFits(QSizeF());
    // The back image keeps its natural size and is centred in the back area.
    backImage_->setFrame(QRectF(QPointF((backWidth - image.width()) / 2, (kTitleHeight - image.height()) / 2), image));

    // The list fills whatever height is left below the bar.
    mainview_->setFrame(QRectF(0, bar.height, area.width(), area.height() - bar.height));
}

bool HistoryOrderListViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view() && event->type() == QEvent::Resize)
        layoutViews();
    // The filter never consumes an event; the base class still receives it.
    return ZbViewController::eventFilter(watched, event);
}

void HistoryOrderListViewController::backAction()
{
    dismissViewControllerAnimated(true);
}

} // namespace app
