#pragma once

#include <functional>
#include <vector>

#include <QString>

#include "platform/ui/ViewController.h"

namespace plat {

class AlertCard;

// An alert presented as a controller (presentViewController): a title, a message and actions,
// shown with the alert card's look over the whole window; the presenter stays in sight beneath
// the dimmed cover and gets no appearance callbacks. It fades in and out.
//
// Choosing an action dismisses the alert and, once the alert has gone, runs the action's handler;
// only the first choice counts. Main thread only.
class AlertController : public ViewController {
    Q_OBJECT
public:
    enum class ActionStyle { Default, Cancel, Destructive };
    struct Action {
        QString title;
        ActionStyle style = ActionStyle::Default;
        std::function<void()> handler; // may be empty
    };

    AlertController(const QString& title, const QString& message, QObject* parent = nullptr);

    QString message() const { return message_; }
    // Adds an action after the existing ones; an alert has at most one cancel action, and a
    // second one is refused.
    void addAction(const QString& title, ActionStyle style, std::function<void()> handler = {});
    const std::vector<Action>& actions() const { return actions_; }

    // Chooses the action of that index as a tap on its button does.
    void chooseAction(int index);

    // The alert's view (loads it).
    AlertCard* card();

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

protected:
    void loadView() override;

private:
    QString message_;
    std::vector<Action> actions_;
    bool chosen_ = false;
};

} // namespace plat
