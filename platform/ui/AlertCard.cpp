/*
 * Builds an alert as a dimming cover that holds a card with title and message labels and buttons.
 * addButton() records each button and re-runs layoutSubviews(). That pass sizes the labels,
 * shortens the message when needed, centres the card, places the buttons in row or stack order and
 * hands the card the separator lines it paints. The mouse and focus overrides keep input from
 * reaching views beneath the cover.
 */
#include "platform/ui/AlertCard.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace plat {

namespace {
// The alert's metrics, in points.
constexpr qreal kCardWidth = 270;
constexpr qreal kCornerRadius = 13;
constexpr qreal kTextTop = 20;
constexpr qreal kTextSide = 16;
constexpr qreal kTitleMessageGap = 4;
constexpr qreal kTextBottom = 20;
constexpr qreal kButtonHeight = 44;
constexpr qreal kScreenMargin = 20;

const QColor kCoverColor(0, 0, 0, 102);
const QColor kButtonTitleColor(0, 122, 255);
const QColor kDestructiveTitleColor(255, 59, 48);
const QColor kSeparatorColor(60, 60, 67, 74);
} // namespace

// The white card; it draws the hairlines between the text and the buttons and between buttons.
class AlertCard::Card : public View {
public:
    using View::View;
    // Separators are in the card's coordinates. They are rebuilt by every layoutSubviews() pass
    // and drawn by paintEvent().
    std::vector<QLineF> separators;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintBackground(painter);
        QPen pen(kSeparatorColor);
        pen.setCosmetic(true);
        pen.setWidth(0); // one device pixel: a hairline
        painter.setPen(pen);
        // Antialiasing is off so a hairline on a pixel boundary is not smeared over two pixels.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const QLineF& line : separators)
            painter.drawLine(line);
    }
};

AlertCard::AlertCard(const QString& title, const QString& message, QWidget* parent)
    : View(parent)
    , title_(title)
    , message_(message)
    , card_(new Card)
    , titleLabel_(new Label)
    , messageLabel_(new Label)
{
    setBackgroundColor(kCoverColor);
    card_->setBackgroundColor(QColor(Qt::white));
    card_->setCornerRadius(kCornerRadius);
    addSubview(card_);

    titleLabel_->setText(title);
    titleLabel_->setTextFont(Font::boldSystemFontOfSize(17));
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setTextAlignment(Qt::AlignHCenter);
    card_->addSubview(titleLabel_);
    messageLabel_->setText(message);
    messageLabel_->setTextFont(Font::systemFontOfSize(13));
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setTextAlignment(Qt::AlignHCenter);
    card_->addSubview(messageLabel_);
}

int AlertCard::addButton(const QString& title, ButtonStyle style)
{
    // A second cancel button is demoted, so cancelIndex_ keeps naming the first one.
    if (style == ButtonStyle::Cancel && cancelIndex_ >= 0)
        style = ButtonStyle::Default;
    const int index = int(buttons_.size());
    auto* button = new Button;
    button->setTitle(title);
    button->setTitleColor(style == ButtonStyle::Destructive ? kDestructiveTitleColor : kButtonTitleColor);
    button->setTitleFont(style == ButtonStyle::Cancel ? Font::boldSystemFontOfSize(17) : Font::systemFontOfSize(17));
    // The lambda captures the index from the time of adding, so buttonTapped reports add order,
    // not the button's on-screen position.
    button->addTarget(this, "alertButtonTapped", [this, index](Button*) { emit buttonTapped(index); });
    card_->addSubview(button);
    buttons_.push_back(button);
    if (style == ButtonStyle::Cancel)
        cancelIndex_ = index;
    // The layout is redone at once so the card grows to fit the new button.
    layoutSubviews();
    return index;
}

Button* AlertCard::buttonAt(int index) const
{
    // An index out of range gives nullptr, and buttonTitleAtIndex() then returns an empty string.
    return index >= 0 && index < int(buttons_.size()) ? buttons_[std::size_t(index)] : nullptr;
}

QString AlertCard::buttonTitleAtIndex(int index) const
{
    const Button* button = buttonAt(index);
    return button ? button->titleForState(ControlState::Normal) : QString();
}

QRectF AlertCard::cardFrame() const
{
    return card_->frame();
}

void AlertCard::layoutSubviews()
{
    const QSizeF area = bounds().size();
    const qreal textWidth = kCardWidth - 2 * kTextSide;
    const bool hasTitle = !title_.isEmpty();
    const bool hasMessage = !message_.isEmpty();
    // Labels are measured at the 238-point text width (270 − 2 × 16). An empty title or message
    // takes no height.
    const qreal titleHeight = hasTitle ? titleLabel_->sizeThatFits(QSizeF(textWidth, 0)).height() : 0;
    qreal messageHeight = hasMessage ? messageLabel_->sizeThatFits(QSizeF(textWidth, 0)).height() : 0;

    const int count = int(buttons_.size());
    const bool inRow = count == 2;
    // Two buttons share one 44-point row. Any other count stacks, e.g. three buttons take 132.
    const qreal buttonsHeight = inRow ? kButtonHeight : count * kButtonHeight;
    const qreal gap = hasTitle && hasMessage ? kTitleMessageGap : 0;
    qreal textHeight = kTextTop + titleHeight + gap + messageHeight + kTextBottom;
    // A message too long for the screen is cut: the buttons always stay reachable.
    const qreal maxHeight = std::max(0.0, area.height() - 2 * kScreenMargin);
    // For example, with area height 400, maxHeight is 360. With title 22, message 400 and three
    // buttons, the total is 20+22+4+400+20+132 = 598. The message loses 238 and becomes 162,
    // making a 360-point card.
    if (textHeight + buttonsHeight > maxHeight) {
        // The shortening is never below zero, and only the message shrinks: title, padding and
        // buttons keep their heights.
        messageHeight = std::max(0.0, messageHeight - (textHeight + buttonsHeight - maxHeight));
        textHeight = kTextTop + titleHeight + gap + messageHeight + kTextBottom;
    }
    const qreal cardHeight = textHeight + buttonsHeight;
    card_->setFrame(QRectF((area.width() - kCardWidth) / 2, (area.height() - cardHeight) / 2, kCardWidth, cardHeight));

    titleLabel_->setHidden(!hasTitle);
    titleLabel_->setFrame(QRectF(kTextSide, kTextTop, textWidth, titleHeight));
    messageLabel_->setHidden(!hasMessage);
    messageLabel_->setFrame(QRectF(kTextSide, kTextTop + titleHeight + gap, textWidth, messageHeight));

    // In a row the buttons keep their index order with a cancel button first (on the left); in
    // a stack the cancel button goes to the bottom.
    std::vector<Button*> order;
    // Non-cancel buttons go in index order. With A(0), Cancel(1), B(2) stacked, the order is A, B,
    // Cancel; with A(0), Cancel(1) in a row, it is Cancel, A.
    for (int i = 0; i < count; ++i)
        if (i != cancelIndex_)
            order.push_back(buttons_[std::size_t(i)]);
    if (cancelIndex_ >= 0)
        order.insert(inRow ? order.begin() : order.end(), buttons_[std::size_t(cancelIndex_)]);

    card_->separators.clear();
    for (int i = 0; i < count; ++i) {
        const QRectF frame = inRow ? QRectF(i * kCardWidth / 2, textHeight, kCardWidth / 2, kButtonHeight)
                                   : QRectF(0, textHeight + i * kButtonHeight, kCardWidth, kButtonHeight);
        order[std::size_t(i)]->setFrame(frame);
        // A stack gets a line above every button, while a row gets one line above the whole row.
        if (!inRow || i == 0)
            card_->separators.emplace_back(0, frame.top(), kCardWidth, frame.top());
        // The vertical line between two row buttons sits at x = 135, the second button's left
        // edge.
        if (inRow && i == 1)
            card_->separators.emplace_back(frame.left(), frame.top(), frame.left(), frame.bottom());
    }
    // A repaint is requested because the separators changed without any resize of the card.
    card_->update();
}

// The cover takes every touch that the card's buttons do not.
void AlertCard::mousePressEvent(QMouseEvent* event)
{
    // Accepting the event stops it from propagating to the widgets under the cover.
    event->accept();
}

void AlertCard::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void AlertCard::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void AlertCard::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

bool AlertCard::focusNextPrevChild(bool)
{
    // Returning true without moving focus keeps Tab inside the alert.
    return true; // the tab key does not lead to the views beneath
}

} // namespace plat
