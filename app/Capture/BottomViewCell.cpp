/*
 * Shows one page thumbnail filling the cell, with a tick image over its top-right corner. A
 * left-button press and release inside the cell becomes one of two signals, chosen by where the
 * release lands.
 */
#include "Capture/BottomViewCell.h"

#include <QMouseEvent>

#include "platform/core/Bundle.h"
#include "platform/ui/ScreenProfile.h"

namespace app {

namespace {

// The tick mark's frame in a cell of that width.
QRectF tickFrame(qreal cellWidth)
{
    // The tick scales with screen width against a 375 phone or 768 tablet design: on a 375-wide
    // phone a 100-wide cell gets a 30-point tick at x 65, y 5.
    const plat::ScreenProfile& screen = plat::ScreenProfile::current();
    const qreal w = screen.size.width();
    if (screen.isPhone())
        return QRectF(cellWidth - w * 35 / 375, w * 5 / 375, w * 30 / 375, w * 30 / 375);
    return QRectF(cellWidth - w * 40 / 768, w * 5 / 768, w * 35 / 768, w * 35 / 768);
}

} // namespace

BottomViewCell::BottomViewCell(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
    , smallimgview_(new plat::ImageView())
    , checkbtn_(new plat::ImageView())
{
    setBackgroundColor(plat::Color(Qt::yellow));
    smallimgview_->setBackgroundColor(plat::Color(Qt::white));
    smallimgview_->setFrame(bounds());
    addSubview(smallimgview_);
    checkbtn_->setFrame(tickFrame(frame.width()));
    addSubview(checkbtn_);
    checkbtn_->setImage(plat::Bundle::imageNamed(QStringLiteral("selectno")));
}

void BottomViewCell::setcheckbtn(bool checked)
{
    // Skips reloading the image when the state is unchanged; checked_ starts false to match the
    // "selectno" image set in the constructor.
    if (checked == checked_)
        return;
    checked_ = checked;
    checkbtn_->setImage(plat::Bundle::imageNamed(checked ? QStringLiteral("selecton") : QStringLiteral("selectno")));
}

void BottomViewCell::layoutSubviews()
{
    smallimgview_->setFrame(bounds());
    checkbtn_->setFrame(tickFrame(bounds().width()));
}

void BottomViewCell::mousePressEvent(QMouseEvent* event)
{
    // Only a left-button press arms the release; accepting the press keeps its release coming to
    // this cell.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void BottomViewCell::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_ || event->button() != Qt::LeftButton)
        return;
    pressed_ = false;
    // A release outside the cell cancels the tap, as does a release with no left press before it.
    if (!rect().contains(event->position().toPoint()))
        return;
    // The tick's frame is in cell coordinates, so it is tested against the same local position.
    if (checkbtn_->frame().contains(event->position()))
        emit tickTapped();
    else
        emit tapped();
}

} // namespace app
