/*
 * Presents an alert as a view controller whose view is an AlertCard built in loadView. Actions
 * live in actions_ and are mirrored as card buttons in the same order: all of them when the view
 * loads, and one at a time when added to a loaded view. A button tap reaches chooseAction through
 * buttonTapped. chooseAction locks in the first choice, dismisses through the presenting
 * controller and runs the handler in the dismissal's completion. When nothing presents the alert,
 * it runs the handler at once. Focus is taken on appear and released on disappear.
 */
#include "platform/ui/AlertController.h"

#include <QApplication>

#include "platform/ui/AlertCard.h"
#include "platform/ui/ScreenProfile.h"

namespace plat {

namespace {
// Cancel and Destructive map to the card's matching styles; Default, and any value not listed,
// falls through to the card's Default.
AlertCard::ButtonStyle buttonStyle(AlertController::ActionStyle style)
{
    switch (style) {
    case AlertController::ActionStyle::Cancel:
        return AlertCard::ButtonStyle::Cancel;
    case AlertController::ActionStyle::Destructive:
        return AlertCard::ButtonStyle::Destructive;
    case AlertController::ActionStyle::Default:
        break;
    }
    return AlertCard::ButtonStyle::Default;
}
} // namespace

AlertController::AlertController(const QString& title, const QString& message, QObject* parent)
    : ViewController(parent)
    , message_(message)
{
    setTitle(title);
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
}

void AlertController::addAction(const QString& title, ActionStyle style, std::function<void()> handler)
{
    // A second cancel action is refused before anything is appended, so actions_ and the card's
    // buttons stay the same length and order.
    if (style == ActionStyle::Cancel) {
        for (const Action& action : actions_) {
            if (action.style == ActionStyle::Cancel) {
                qWarning("AlertController: an alert can have only one cancel action");
                return;
            }
        }
    }
    actions_.push_back({title, style, std::move(handler)});
    // card() would load the view, so it is only called once the view is loaded; before that,
    // loadView adds a button for every action, this one included.
    if (AlertCard* shown = isViewLoaded() ? card() : nullptr)
        shown->addButton(title, buttonStyle(style));
}

void AlertController::chooseAction(int index)
{
    // An out-of-range index, such as 2 with two actions, is ignored and does not set chosen_, so a
    // later valid choice still counts.
    if (chosen_ || index < 0 || index >= int(actions_.size()))
        return;
    chosen_ = true;
    // The handler is copied, and the lambda below captures that copy, so it does not depend on
    // actions_ once the dismissal completes.
    const auto handler = actions_[std::size_t(index)].handler;
    ViewController* presenter = presentingViewController();
    if (!presenter) {
        if (handler)
            handler();
        return;
    }
    // Through the presenter: the alert itself goes, also when it presents something in turn.
    presenter->dismissViewControllerAnimated(true, [handler] {
        if (handler)
            handler();
    });
}

AlertCard* AlertController::card()
{
    // A view that is not an AlertCard yields null.
    return qobject_cast<AlertCard*>(view());
}

void AlertController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Keys go to the alert, not to a text field beneath it.
    view()->setFocus(Qt::OtherFocusReason);
}

void AlertController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    // Let go of the keys without handing them to a view beneath.
    QWidget* focus = QApplication::focusWidget();
    // Focus is cleared only when it is on the alert or inside it; focus elsewhere is left as it
    // is.
    if (focus && (focus == view() || view()->isAncestorOf(focus)))
        focus->clearFocus();
}

void AlertController::loadView()
{
    auto* card = new AlertCard(title(), message_);
    // The card spans the whole screen-profile size from the origin.
    card->setFrame(QRectF(QPointF(), ScreenProfile::current().size));
    for (const Action& action : actions_)
        card->addButton(action.title, buttonStyle(action.style));
    connect(card, &AlertCard::buttonTapped, this, &AlertController::chooseAction);
    setView(card);
}

} // namespace plat
