/*
 * Runs the order-list screen. It makes its view model and list view on first use, puts a head
 * button in the navigation bar that opens a side panel, and pushes the capture screen for each
 * order the view model reports as selected. The panel's cache label is filled by a measurement run
 * off the main thread and numbered by measurements_, so a result overtaken by a newer measurement
 * or by a clear is dropped. Sign-out and cache clearing arrive as the panel's signals.
 */
#include "Order/OrderListViewController.h"

#include <QEvent>

#include "Account/UserDatas.h"
#include "App/AppDelegate.h"
#include "Base/NuSideSlipView.h"
#include "Capture/TakePDfViewController.h"
#include "Order/AccountPanelView.h"
#include "Order/OrderListView.h"
#include "Order/OrderListViewModel.h"
#include "Other/Category/ImageExtension.h"
#include "Tools/HlUDIDTools.h"
#include "platform/core/Dispatch.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshHeader.h"

namespace app {

namespace {
constexpr qreal kHeadButtonSide = 35;
}

OrderListViewController::OrderListViewController(QObject* parent)
    : ZbViewController(parent)
{
}

OrderListViewController::~OrderListViewController() = default;

OrderListViewModel* OrderListViewController::viewmodel()
{
    if (!viewmodel_) {
        viewmodel_ = ZbViewModel::make<OrderListViewModel>();
        // Parented to the controller, so it lives as long as the screen.
        viewmodel_->setParent(this);
    }
    return viewmodel_;
}

OrderListView* OrderListViewController::mainview()
{
    if (!mainview_) {
        auto* list = new OrderListView();
        list->setObjectName(QStringLiteral("mainview"));
        // initWithViewModel builds the table and binds it to the view model before the list is
        // stored.
        list->initWithViewModel(viewmodel());
        mainview_ = list;
    }
    return mainview_;
}

void OrderListViewController::viewDidLoad()
{
    ZbViewController::viewDidLoad();
    setTitle(QStringLiteral("工单列表"));
    setEdgesForExtendedLayout(plat::RectEdgeNone);

    auto* head = new plat::Button();
    head->setObjectName(QStringLiteral("headButton"));
    head->setFrame(QRectF(0, 0, kHeadButtonSide, kHeadButtonSide));
    // The icon is scaled to the 35-point square; carrying its scale into the QImage's device pixel
    // ratio makes it draw at that logical size on dense screens.
    const plat::Image icon = ImageExtension::imagetosize(ImageExtension::imageWithName(QStringLiteral("head")),
                                                         QSizeF(kHeadButtonSide, kHeadButtonSide));
    QImage pixels = icon.pixels();
    pixels.setDevicePixelRatio(icon.scale());
    head->setBackgroundImage(pixels);
    head->addTarget(this, "leftviewTocontrol", [this](plat::Button*) { leftviewTocontrol(); });
    navigationItem()->setLeftBarButtonItem(new plat::BarButtonItem(head));

    // The first page is asked for as soon as the list is on screen.
    mainview()->freshHeader()->beginRefreshing();
}

void OrderListViewController::zb_addSubviews()
{
    view()->addSubview(mainview());
    mainview()->setFrame(view()->bounds());
    // The filter resizes the list to the view on each resize event; see eventFilter.
    view()->installEventFilter(this);

    auto* slip = new NuSideSlipView(this, mainview());
    slip->setBackgroundColor(QColor(Qt::black));
    panel_ = new AccountPanelView();
    slip->setContentView(panel_);
    view()->addSubview(slip);
    sideSlipView_ = slip;
    // The panel's two buttons lead to sign-out and to clearing the page cache.
    connect(panel_, &AccountPanelView::signOutTapped, this, &OrderListViewController::outaction);
    connect(panel_, &AccountPanelView::clearTapped, this, &OrderListViewController::clearMemeryAction);
}

void OrderListViewController::zb_bindViewModel()
{
    // Each selection the list view passes to the view model arrives here as openOrder.
    connect(viewmodel(), &OrderListViewModel::cellselectSubject, this, &OrderListViewController::openOrder);
}

bool OrderListViewController::eventFilter(QObject* watched, QEvent* event)
{
    // The list view covers the whole screen.
    if (watched == view() && event->type() == QEvent::Resize && mainview_)
        mainview_->setFrame(view()->bounds());
    return ZbViewController::eventFilter(watched, event);
}

void OrderListViewController::openOrder(const OrderModel& order)
{
    plat::NavigationController* nav = navigationController();
    // One order, one capture screen: taps while a push runs, or from beneath another screen, wait.
    if (!nav || nav->topViewController() != this || nav->isTransitioning())
        return;
    // A new capture screen is built for each accepted tap.
    auto* capture = new TakePDfViewController();
    capture->setOrdermodel(order);
    nav->pushViewController(capture, true);
}

void OrderListViewController::leftviewTocontrol()
{
    // The measurement starts first, so the size is on its way while the panel opens.
    JIsuanMemery();
    if (sideSlipView_)
        sideSlipView_->switchMenu();
}

void OrderListViewController::JIsuanMemery()
{
    // Example: a head tap starts measurement 1 and a second tap before it returns starts 2, so
    // only result 2 is shown; a clear after that raises the count to 3 and drops result 2 as well.
    const quint64 measurement = ++measurements_;
    QPointer<OrderListViewController> self(this);
    // The folder is measured on a global queue; only the block sent back to the main queue touches
    // the panel.
    plat::dispatchGlobalAsync([self, measurement] {
        const float mebibytes = HlUDIDTools::folderSizeAtPath();
        plat::dispatchMainAsync([self, measurement, mebibytes] {
            // Drops the result when the controller is gone, a newer measurement or a clear has
            // begun, or the panel is gone.
            if (!self || measurement != self->measurements_ || !self->panel_)
                return;
            // Shown as whole mebibytes, truncated: 3.9 shows as 3.
            self->panel_->showCacheSize(int(mebibytes));
        });
    });
}

void OrderListViewController::clearMemeryAction()
{
    ++measurements_; // a size measured before the clear is no longer true
    HlUDIDTools::deleteDocumentImages();
    // The label is set to 0 directly instead of measuring again.
    if (panel_)
        panel_->showCacheSize(0);
}

void OrderListViewController::outaction()
{
    // The account is reset before posting, so observers of kLoginStateChange already see it
    // emptied.
    UserDatas::sharedMemory()->resetaccount();
    plat::NotificationCenter::defaultCenter().post(kLoginStateChange, false);
}

} // namespace app
