/*
 * Runs the full-screen page pager. viewDidLoad builds the paging view, then the top bar above it,
 * moves to the starting page and syncs the counter. Each scroll recomputes currentIndex_ from the
 * offset and refreshes the "<page>/<pages>" label. Deleting passes through select (the question),
 * alertViewClickedButtonAtIndex (removes the name from photos_) and okButtonClick (emits
 * pageDeleted, then closes or moves to a remaining page). question_ makes sure only one question
 * is open at a time.
 */
#include "Capture/DwoPicPreViewController.h"

#include <algorithm>
#include <cmath>

#include "Base/OwnTopBar.h"
#include "Capture/DwoPreviweCell.h"
#include "Other/Category/LabelExtension.h"
#include "platform/core/Bundle.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/PagingZoomView.h"
#include "platform/ui/ScreenProfile.h"

namespace app {

namespace {
const QColor kTextColor(51, 51, 51); // 0.2 of full intensity
constexpr int kConfirmIndex = 1;
} // namespace

DwoPicPreViewController::DwoPicPreViewController(QObject* parent)
    : plat::ViewController(parent)
{
}

DwoPicPreViewController::~DwoPicPreViewController()
{
    // The question belongs to the window; its answer must not reach a pager that is gone.
    if (question_)
        question_->disconnect(this);
}

void DwoPicPreViewController::viewDidLoad()
{
    plat::ViewController::viewDidLoad();
    // The paging view is added first so the bar, added later, sits above it; updateCounter also
    // needs naviBar_.
    configCollectionView();
    configCustomNaviBar();
    // A page's offset is its index times the view width; page 0 needs no move.
    if (currentIndex_ != 0)
        collectionView_->setContentOffset(QPointF(view()->frame().width() * currentIndex_, 0));
    // The offset is clamped to the pages there are; the counter follows the page shown.
    scrollViewDidScroll();
}

void DwoPicPreViewController::configCollectionView()
{
    collectionView_ = new plat::PagingZoomView();
    collectionView_->setObjectName(QStringLiteral("DwoPiccollectionView"));
    collectionView_->setFrame(view()->bounds());
    collectionView_->setFitting(&DwoPreviweCell::containerSize);
    collectionView_->setPageLoader(DwoPreviweCell::loaderForGroup(filegropname_));
    collectionView_->setPages(photos_);
    view()->addSubview(collectionView_);
    connect(collectionView_, &plat::PagingZoomView::didScroll, this, &DwoPicPreViewController::scrollViewDidScroll);
    // A single tap shows or hides the bar.
    connect(collectionView_, &plat::PagingZoomView::singleTapped, this, [this] { naviBar_->setHidden(!naviBar_->isHidden()); });
}

void DwoPicPreViewController::configCustomNaviBar()
{
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal W = screen.size.width();
    const OwnTopBar bar = OwnTopBar::current();
    const qreal B = bar.height;
    const qreal S = bar.statusBand;

    naviBar_ = new plat::View(QRectF(0, 0, W, B));
    naviBar_->setObjectName(QStringLiteral("naviBar"));
    naviBar_->setBackgroundColor(QColor(Qt::white));

    backButton_ = new plat::Button();
    backButton_->setObjectName(QStringLiteral("backButton"));
    backButton_->setFrame(QRectF(10, S, 44, B - S));
    backButton_->setImage(plat::Bundle::imageNamed(QStringLiteral("backimg")));
    backButton_->addTarget(this, "back", [this](plat::Button*) { back(); });

    displayLabel_ = LabelExtension::labelWithText(QString(), plat::Font::systemFontOfSize(15), kTextColor);
    displayLabel_->setObjectName(QStringLiteral("displayLabel"));
    displayLabel_->setBackgroundColor(QColor(Qt::white));

    // On a 375-wide phone the delete button is 50 wide; on a 768-wide screen it is 80.
    const qreal deleteWidth = screen.isPhone() ? W * 50 / 375 : W * 80 / 768;
    deleteoneButton_ = new plat::Button();
    deleteoneButton_->setObjectName(QStringLiteral("deleteoneButton"));
    deleteoneButton_->setTitle(QStringLiteral("删除"));
    deleteoneButton_->setTitleColor(kTextColor);
    // This centres a 35-high button in the area below the status band. With S = 20 and B = 64, y =
    // 20 + 22 - 17.5 = 24.5.
    deleteoneButton_->setFrame(QRectF(W - deleteWidth, S + (B - S) / 2 - 35.0 / 2, deleteWidth, 35));
    deleteoneButton_->addTarget(this, "select", [this](plat::Button*) { select(); });

    naviBar_->addSubview(deleteoneButton_);
    naviBar_->addSubview(backButton_);
    naviBar_->addSubview(displayLabel_);
    view()->addSubview(naviBar_);
    updateCounter();
}

void DwoPicPreViewController::updateCounter()
{
    // Scrolls can arrive before the bar exists.
    if (!displayLabel_)
        return;
    // The counter is 1-based and centred in the bar; index 2 of 5 pages reads "3/5".
    displayLabel_->setText(QStringLiteral("%1/%2").arg(currentIndex_ + 1).arg(photos_.size()));
    const OwnTopBar bar = OwnTopBar::current();
    const qreal width = displayLabel_->intrinsicContentSize().width();
    displayLabel_->setFrame(QRectF((naviBar_->frame().width() - width) / 2, bar.statusBand, width, bar.height - bar.statusBand));
}

void DwoPicPreViewController::scrollViewDidScroll()
{
    if (!collectionView_)
        return;
    const qreal w = view()->frame().width();
    if (w > 0 && !photos_.isEmpty()) {
        // The page whose centre is nearest, kept within the pages there are.
        const int index = int(std::trunc((collectionView_->contentOffset().x() + w * 0.5) / w));
        currentIndex_ = std::clamp(index, 0, int(photos_.size()) - 1);
    }
    updateCounter();
}

void DwoPicPreViewController::select()
{
    // While a question is open, further taps on the delete button do nothing; with no pages there
    // is nothing to delete.
    if (question_ || photos_.isEmpty())
        return;
    auto* alert = new plat::AlertView(QStringLiteral("提示"), QStringLiteral("你确实要删除这张图片吗？"), QStringLiteral("取消"));
    alert->addButtonWithTitle(QStringLiteral("确定"));
    alert->setTag(1);
    question_ = alert;
    // The answer arrives when the alert is dismissed; until the alert object is gone, question_
    // stays set.
    connect(alert, &plat::AlertView::didDismissWithButtonIndex, this,
            [this](plat::AlertView*, int buttonIndex) { alertViewClickedButtonAtIndex(buttonIndex); });
    alert->show();
}

void DwoPicPreViewController::alertViewClickedButtonAtIndex(int buttonIndex)
{
    // Only the confirm button deletes; cancel (index 0) leaves everything as it is. The bounds
    // check protects takeAt.
    if (buttonIndex != kConfirmIndex || currentIndex_ < 0 || currentIndex_ >= photos_.size())
        return;
    // The name leaves photos_ before the signal, so the owner already sees the list without it.
    const QString deleted = photos_.takeAt(currentIndex_);
    okButtonClick(deleted);
}

void DwoPicPreViewController::okButtonClick(const QString& deleted)
{
    // A receiver of pageDeleted may destroy the pager, so the guard is checked after the emit.
    QPointer<DwoPicPreViewController> self(this);
    emit pageDeleted(deleted);
    if (!self)
        return;
    if (photos_.isEmpty()) {
        // Deleting the only page closes the pager.
        dismissViewControllerAnimated(true);
        return;
    }
    // The page that followed takes the place of the deleted one; after the last page the new
    // last page shows.
    currentIndex_ = std::min(currentIndex_, int(photos_.size()) - 1);
    // For example, deleting index 2 of 3 pages leaves 2, and the index becomes min(2, 1) = 1.
    // Deleting index 0 keeps 0, where the old second page now shows. The pages are set again
    // before the offset because the list changed.
    collectionView_->setPages(photos_);
    collectionView_->setContentOffset(QPointF(view()->frame().width() * currentIndex_, 0));
    updateCounter();
}

void DwoPicPreViewController::back()
{
    dismissViewControllerAnimated(true);
}

} // namespace app
