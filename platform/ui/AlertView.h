#pragma once

#include <functional>
#include <vector>

#include <QList>
#include <QPointer>
#include <QString>

#include "platform/ui/View.h"

namespace plat {

class Button;
class Label;
class Window;

// An alert in the platform's older style: a title, a message and a row of buttons on a white
// rounded card in the middle of the key window, over a dimmed cover that blocks every touch on
// the views beneath. Button indices: the cancel button is 0 when it has a title; the buttons
// added with addButtonWithTitle follow in the order they were added. Title, message and button
// titles are plain text.
//
// A tap on a button hides the alert, releases it (deleted once control returns to the event
// loop, never while its own code runs) and then calls didDismissWithButtonIndex with the alert
// and the button's index; the alert is still valid during that call. Main thread only.
class AlertView : public View {
    Q_OBJECT
public:
    // An empty cancel title means no cancel button.
    AlertView(const QString& title, const QString& message, const QString& cancelButtonTitle = QString(),
              QWidget* parent = nullptr);
    ~AlertView() override;

    QString title() const { return title_; }
    QString message() const { return message_; }
    // Adds a button after the existing ones; returns its index.
    int addButtonWithTitle(const QString& title);
    int numberOfButtons() const { return int(buttons_.size()); }
    // The cancel button's index, or -1 when the alert has none.
    int cancelButtonIndex() const { return cancelIndex_; }
    QString buttonTitleAtIndex(int index) const;

    // Presents the alert over the key window; without a key window nothing is shown.
    void show();
    // Hides and releases the alert as a tap on the button of that index does, then tells the
    // delegate callback. Only the first dismissal counts.
    void dismissWithClickedButtonIndex(int buttonIndex);

    std::function<void(AlertView* alertView, int buttonIndex)> didDismissWithButtonIndex;

    // The alerts on screen, oldest first.
    static QList<AlertView*> visibleAlerts();
    // The button of an index (for driving the alert in tests), or null.
    Button* buttonAt(int index) const;
    const Label* titleLabel() const { return titleLabel_; }
    const Label* messageLabel() const { return messageLabel_; }

protected:
    void layoutSubviews() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    class Card;

    QString title_;
    QString message_;
    int cancelIndex_ = -1;
    Card* card_;
    Label* titleLabel_;
    Label* messageLabel_;
    std::vector<Button*> buttons_;
    QPointer<Window> host_;
    bool shown_ = false;
    bool dismissed_ = false;
};

} // namespace plat
