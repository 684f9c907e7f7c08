#pragma once

#include <vector>

#include <QString>

#include "platform/ui/View.h"

namespace plat {

class Button;
class Label;

// The look of an alert: a dimmed cover over the whole area it is given, which takes every touch
// that its buttons do not, and in its middle a white rounded card with a bold title, a message
// and the buttons. Two buttons stand side by side (a cancel button on the left); otherwise they
// are stacked, a cancel button at the bottom. A message too long for the area is cut so that the
// buttons stay reachable. Title, message and button titles are plain text.
class AlertCard : public View {
    Q_OBJECT
public:
    enum class ButtonStyle { Default, Cancel, Destructive };

    AlertCard(const QString& title, const QString& message, QWidget* parent = nullptr);

    QString title() const { return title_; }
    QString message() const { return message_; }
    // Adds a button after the existing ones and returns its index. A cancel button has a bold
    // title, a destructive one a red title; there is at most one cancel button (a second one is
    // added as a default button).
    int addButton(const QString& title, ButtonStyle style = ButtonStyle::Default);
    int numberOfButtons() const { return int(buttons_.size()); }
    // The cancel button's index, or -1 when there is none.
    int cancelButtonIndex() const { return cancelIndex_; }
    Button* buttonAt(int index) const;
    QString buttonTitleAtIndex(int index) const;
    const Label* titleLabel() const { return titleLabel_; }
    const Label* messageLabel() const { return messageLabel_; }

    // The card's frame in the cover's coordinates.
    QRectF cardFrame() const;

signals:
    void buttonTapped(int index);

protected:
    void layoutSubviews() override;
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
};

} // namespace plat
