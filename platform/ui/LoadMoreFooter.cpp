/*
 * Shows a centred status label under a scroll view's content and starts loading when a user's drag
 * scrolls it into view. attachTo arms the footer on willBeginDragging and routes userDidScroll to
 * userScrolled. userScrolled compares the footer's position with the visible bottom and calls
 * beginRefreshing, disarming the footer so one drag starts at most one load. beginRefreshing and
 * endRefreshing swap the label text and ignore repeated calls; only beginRefreshing emits
 * loadingStarted.
 */
#include "platform/ui/LoadMoreFooter.h"

#include "platform/ui/Label.h"
#include "platform/ui/RefreshHeader.h"
#include "platform/ui/ScrollView.h"

namespace plat {

namespace {
const QString kIdleText = QStringLiteral("上拉加载更多");
const QString kLoadingText = QStringLiteral("正在加载更多的数据...");
} // namespace

LoadMoreFooter::LoadMoreFooter(QWidget* parent)
    : View(parent)
    , label_(new Label(this))
{
    label_->setTextFont(Font::boldSystemFontOfSize(14));
    label_->setTextColor(QColor(90, 90, 90));
    label_->setTextAlignment(Qt::AlignHCenter);
    label_->setText(kIdleText);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LoadMoreFooter::attachTo(ScrollView* scrollView, RefreshHeader* header)
{
    // All connections from the previous scroll view to this footer are dropped, so reattaching
    // does not double the handlers.
    if (scrollView_)
        disconnect(scrollView_, nullptr, this, nullptr);
    scrollView_ = scrollView;
    header_ = header;
    if (!scrollView)
        return;
    connect(scrollView, &ScrollView::willBeginDragging, this, [this] { armed_ = true; });
    connect(scrollView, &ScrollView::userDidScroll, this, &LoadMoreFooter::userScrolled);
}

void LoadMoreFooter::userScrolled()
{
    // These checks return without disarming, so the same drag can still start a load later, for
    // example once the header stops refreshing.
    if (!armed_ || loading_ || isHidden() || !scrollView_ || (header_ && header_->isRefreshing()))
        return;
    // A pull down (at or above the top) asks for nothing, also on a list shorter than the view.
    if (scrollView_->contentOffset().y() <= scrollView_->minimumOffsetY())
        return;
    const qreal visibleBottom = scrollView_->contentOffset().y() + scrollView_->frame().height();
    // The footer's top in content coordinates: where it is drawn plus the offset.
    const qreal footerTop = frame().top() + scrollView_->contentOffset().y();
    // Example: frame top 500 and offset 300 give footerTop 800; a 600-high scroll view gives
    // visibleBottom 900, so loading starts. With frame top 650, footerTop is 950 and the footer
    // waits.
    if (visibleBottom < footerTop)
        return;
    armed_ = false;
    beginRefreshing();
}

void LoadMoreFooter::beginRefreshing()
{
    if (loading_)
        return;
    loading_ = true;
    label_->setText(kLoadingText);
    emit loadingStarted();
}

void LoadMoreFooter::endRefreshing()
{
    if (!loading_)
        return;
    loading_ = false;
    label_->setText(kIdleText);
}

void LoadMoreFooter::layoutSubviews()
{
    // The 20-point label is centred in kHeight rather than in the frame's actual height: (44 - 20)
    // / 2 = 12 from the top.
    label_->setFrame(QRectF(0, (kHeight - 20) / 2, frame().width(), 20));
}

} // namespace plat
