/*
 * Runs a modal pop-up through showing and closing. It makes and owns a black cover view, places it
 * in a host beneath the dialog, and chains the cover fade, the dialog's insertion and the card's
 * pop. The object also acts as an event filter: on the host it keeps the cover sized, and once
 * closing starts it filters application-wide, swallowing input aimed at the dialog or cover until
 * the fade-out's completion removes them and reports the close.
 */
#include "platform/ui/PopupCard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace plat {

ScaleKeyframes PopupCard::popKeyframes()
{
    return {{0.01, 1.1, 0.9, 1.0}, {0.2, 0.5, 0.75, 1.0}, AnimationCurve::EaseInOut};
}

PopupCard::PopupCard(View* dialog, View* card)
    : QObject(dialog)
    , dialog_(dialog)
    , card_(card)
    , cover_(new View())
{
    cover_->setBackgroundColor(QColor(Qt::black));
    cover_->setAlpha(0);
}

// The constructor gives the cover no parent, so it is deleted here explicitly; if it went with a
// host first, the guarded pointer is null and the delete does nothing.
PopupCard::~PopupCard()
{
    // Nothing of the cover's own runs now: it can go at once.
    delete cover_.data();
}

void PopupCard::attachCover(View* host)
{
    if (!host || !cover_)
        return;
    // Moving to another host drops the filter on the old one, so the old host's resizes no longer
    // touch the cover.
    if (host_ && host_ != host)
        host_->removeEventFilter(this);
    host_ = host;
    host->installEventFilter(this);
    cover_->setFrame(host->bounds());
    host->addSubview(cover_);
    // The cover can only be stacked beneath the dialog when both share the host; otherwise present
    // adds the dialog after the cover.
    if (dialog_ && dialog_->parentWidget() == host)
        cover_->stackUnder(dialog_);
}

void PopupCard::show(View* host)
{
    if (!host)
        return;
    fadeInCover();
    present(host);
    popIn();
}

void PopupCard::fadeInCover()
{
    if (!cover_)
        return;
    cover_->setAlpha(0);
    View::animate(kCoverFadeDuration, [this] { cover_->setAlpha(kCoverAlpha); });
}

void PopupCard::present(View* host)
{
    if (!host || !dialog_)
        return;
    if (cover_ && cover_->parentWidget() != host)
        attachCover(host);
    host->addSubview(dialog_);
}

void PopupCard::popIn()
{
    if (card_)
        card_->animateScaleKeyframes(kPopDuration, popKeyframes());
}

void PopupCard::close(std::function<void()> closedCallback)
{
    if (closing_)
        return;
    closing_ = true;
    // Input is ignored from now on; the keyboard leaves the card's fields.
    qApp->installEventFilter(this);
    if (QWidget* focus = QApplication::focusWidget(); focus && belongsToPopup(focus))
        focus->clearFocus();

    // The completion can run after the pop-up has been destroyed, so it goes through a guarded
    // pointer and then does nothing, not even the callback.
    QPointer<PopupCard> self(this);
    View::animate(
        kCloseDuration,
        [this] {
            if (cover_)
                cover_->setAlpha(0);
            if (card_)
                card_->setAlpha(0);
        },
        [self, closedCallback = std::move(closedCallback)](bool) {
            if (!self)
                return;
            if (self->cover_)
                self->cover_->removeFromSuperview();
            if (self->dialog_)
                self->dialog_->removeFromSuperview();
            emit self->closed();
            if (closedCallback)
                closedCallback();
        });
}

bool PopupCard::isInputEvent(const QEvent* event) const
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

bool PopupCard::belongsToPopup(QObject* object) const
{
    if (!object || !object->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(object);
    return (dialog_ && (widget == dialog_ || dialog_->isAncestorOf(widget))) ||
        (cover_ && (widget == cover_ || cover_->isAncestorOf(widget)));
}

bool PopupCard::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps the cover matched to the host's bounds while it sits in that host; the cast skips a
    // host that is no longer a View.
    if (watched == host_ && event->type() == QEvent::Resize && cover_ && cover_->parentWidget() == host_) {
        if (auto* host = qobject_cast<View*>(watched))
            cover_->setFrame(host->bounds());
    }
    // The application-wide filter installed by close routes every object's events here; only input
    // aimed at the dialog or cover, or anything inside them, is swallowed.
    if (closing_ && isInputEvent(event) && belongsToPopup(watched))
        return true;
    return false;
}

} // namespace plat
