/*
 * Turns its scroll view's didScroll and didEndDragging signals into a state, and the state into
 * the label's text and the arrow or arc painted left of it. Every state change goes through
 * setState, which ignores repeats. beginRefreshing widens the scroll view's top inset to kHeight
 * so the header stays in view, and endRefreshing sets it back to 0. A start asked for with no
 * scroll view or while hidden is kept in pendingStart_ and run again from showEvent.
 */
#include "platform/ui/RefreshHeader.h"

#include <QPainter>

#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

namespace plat {

namespace {
const QColor kTextColor(90, 90, 90);

QString textFor(RefreshHeader::State state)
{
    switch (state) {
    case RefreshHeader::State::Idle:
    case RefreshHeader::State::Pulling:
        return QStringLiteral("下拉可以刷新");
    case RefreshHeader::State::ReleaseToRefresh:
        return QStringLiteral("松开立即刷新");
    case RefreshHeader::State::Refreshing:
        return QStringLiteral("正在刷新数据中...");
    }
    // Reached only for a value outside the enum; the label then gets an empty text.
    return {};
}
} // namespace

RefreshHeader::RefreshHeader(QWidget* parent)
    : View(parent)
    , label_(new Label(this))
{
    label_->setTextFont(Font::boldSystemFontOfSize(14));
    label_->setTextColor(kTextColor);
    label_->setTextAlignment(Qt::AlignHCenter);
    label_->setText(textFor(state_));
    // Presses go to the views beneath, so a drag that starts over the header still reaches the
    // scroll view.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RefreshHeader::attachTo(ScrollView* scrollView)
{
    // Drops every connection from the old scroll view to this header, so attaching again does not
    // run the slots twice.
    if (scrollView_)
        disconnect(scrollView_, nullptr, this, nullptr);
    scrollView_ = scrollView;
    if (!scrollView)
        return;
    connect(scrollView, &ScrollView::didScroll, this, &RefreshHeader::scrolled);
    connect(scrollView, &ScrollView::didEndDragging, this, &RefreshHeader::dragEnded);
}

void RefreshHeader::beginRefreshing()
{
    if (state_ == State::Refreshing)
        return;
    if (!scrollView_ || !isVisible()) {
        pendingStart_ = true;
        return;
    }
    pendingStart_ = false;
    setState(State::Refreshing);
    // With the top inset at kHeight the minimum offset becomes -54, so the content rests with the
    // header in view.
    EdgeInsets inset = scrollView_->contentInset();
    inset.setTop(kHeight);
    scrollView_->setContentInset(inset);
    // During a drag the user's finger sets the offset; the scroller settles it inside the new
    // range after release.
    if (!scrollView_->isDragging())
        scrollView_->setContentOffset(QPointF(0, -kHeight));
    // Emitted last, after the state and the inset, so a slot that calls endRefreshing at once
    // finds Refreshing and undoes the inset.
    emit refreshingStarted();
}

void RefreshHeader::endRefreshing()
{
    // Cleared even when not refreshing, so an end also cancels a start that is still waiting for
    // showEvent.
    pendingStart_ = false;
    if (state_ != State::Refreshing)
        return;
    setState(State::Idle);
    if (!scrollView_)
        return;
    EdgeInsets inset = scrollView_->contentInset();
    inset.setTop(0);
    scrollView_->setContentInset(inset);
    // Snaps back only when no drag or flick moves the content; otherwise the scroller brings it
    // back inside the new range.
    if (!scrollView_->isTracking() && scrollView_->contentOffset().y() < 0)
        scrollView_->setContentOffset(QPointF(0, 0));
}

void RefreshHeader::showEvent(QShowEvent* event)
{
    View::showEvent(event);
    if (pendingStart_)
        beginRefreshing();
}

void RefreshHeader::scrolled()
{
    // The state follows only a finger-held drag: a flick after release leaves it as it is, and
    // Refreshing is never changed here.
    if (state_ == State::Refreshing || !scrollView_ || !scrollView_->isDragging())
        return;
    const qreal pulled = -scrollView_->contentOffset().y();
    // Example: an offset y of -60 gives pulled 60 > 54, so ReleaseToRefresh; -30 gives Pulling; 0
    // or more gives Idle.
    setState(pulled > kHeight ? State::ReleaseToRefresh : pulled > 0 ? State::Pulling : State::Idle);
}

void RefreshHeader::dragEnded()
{
    // beginRefreshing may only mark the start as pending, when the header is not visible.
    if (state_ == State::ReleaseToRefresh)
        beginRefreshing();
    else if (state_ == State::Pulling)
        setState(State::Idle);
}

void RefreshHeader::setState(State state)
{
    if (state == state_)
        return;
    state_ = state;
    label_->setText(textFor(state));
    update();
}

void RefreshHeader::layoutSubviews()
{
    // A 20-point label centred in the header: (54 - 20) / 2 = 17 from the top.
    label_->setFrame(QRectF(0, (kHeight - 20) / 2, frame().width(), 20));
}

void RefreshHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintBackground(painter);
    // A small arrow or spinner left of the text.
    const QPointF centre(frame().width() / 2 - 80, kHeight / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kTextColor, 2, Qt::SolidLine, Qt::RoundCap));
    if (state_ == State::Refreshing) {
        // Qt angles are in sixteenths of a degree: a 270° arc starting at 12 o'clock,
        // counter-clockwise, drawn still.
        painter.drawArc(QRectF(centre - QPointF(8, 8), QSizeF(16, 16)), 90 * 16, 270 * 16);
        return;
    }
    // A dir of 1 puts the tip 8 points below the centre, so the arrow points down; -1 flips it up.
    const qreal dir = state_ == State::ReleaseToRefresh ? -1 : 1;
    painter.drawLine(centre - QPointF(0, 8 * dir), centre + QPointF(0, 8 * dir));
    painter.drawLine(centre + QPointF(0, 8 * dir), centre + QPointF(-5, 3 * dir));
    painter.drawLine(centre + QPointF(0, 8 * dir), centre + QPointF(5, 3 * dir));
}

} // namespace plat
