#include "platform/ui/AlertView.h"

#include <algorithm>

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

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
const QColor kSeparatorColor(60, 60, 67, 74);

QList<AlertView*>& shownAlerts()
{
    static QList<AlertView*> alerts;
    return alerts;
}
} // namespace

// The white card; it draws the hairlines between the text and the buttons and between buttons.
class AlertView::Card : public View {
public:
    using View::View;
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
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const QLineF& line : separators)
            painter.drawLine(line);
    }
};

AlertView::AlertView(const QString& title, const QString& message, const QString& cancelButtonTitle, QWidget* parent)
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
    titleLabel_->setFont(Font::boldSystemFontOfSize(17));
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setTextAlignment(Qt::AlignHCenter);
    card_->addSubview(titleLabel_);
    messageLabel_->setText(message);
    messageLabel_->setFont(Font::systemFontOfSize(13));
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setTextAlignment(Qt::AlignHCenter);
    card_->addSubview(messageLabel_);

    if (!cancelButtonTitle.isEmpty()) {
        cancelIndex_ = addButtonWithTitle(cancelButtonTitle);
        buttons_.front()->setTitleFont(Font::boldSystemFontOfSize(17));
    }
}

AlertView::~AlertView()
{
    shownAlerts().removeAll(this);
}

int AlertView::addButtonWithTitle(const QString& title)
{
    const int index = int(buttons_.size());
    auto* button = new Button;
    button->setTitle(title);
    button->setTitleColor(kButtonTitleColor);
    button->setTitleFont(Font::systemFontOfSize(17));
    button->addTarget(this, "alertButtonTapped",
                      [this, index](Button*) { dismissWithClickedButtonIndex(index); });
    card_->addSubview(button);
    buttons_.push_back(button);
    if (shown_)
        layoutSubviews();
    return index;
}

QString AlertView::buttonTitleAtIndex(int index) const
{
    const Button* button = buttonAt(index);
    return button ? button->titleForState(ControlState::Normal) : QString();
}

Button* AlertView::buttonAt(int index) const
{
    return index >= 0 && index < int(buttons_.size()) ? buttons_[std::size_t(index)] : nullptr;
}

void AlertView::show()
{
    if (shown_ || dismissed_)
        return;
    Window* window = Window::keyWindow();
    if (!window) {
        qWarning("AlertView: no key window to show the alert on");
        return;
    }
    host_ = window;
    shown_ = true;
    window->addSubview(this);
    setFrame(window->bounds());
    layoutSubviews();
    QWidget::show();
    raise();
    window->installEventFilter(this);
    shownAlerts().append(this);
    // Keys go to the alert, not to a text field beneath it.
    setFocus(Qt::OtherFocusReason);
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex)
{
    if (dismissed_)
        return;
    dismissed_ = true;
    shownAlerts().removeAll(this);
    if (host_)
        host_->removeEventFilter(this);
    // Let go of the keys without handing them to a view beneath.
    if (hasFocus())
        clearFocus();
    if (shown_)
        removeFromSuperview(); // hidden now, deleted once control returns to the event loop
    else
        deleteLater();
    if (didDismissWithButtonIndex) {
        const auto callback = didDismissWithButtonIndex; // the callback may replace its own slot
        callback(this, buttonIndex);
    }
}

QList<AlertView*> AlertView::visibleAlerts()
{
    return shownAlerts();
}

void AlertView::layoutSubviews()
{
    const QSizeF area = bounds().size();
    const qreal textWidth = kCardWidth - 2 * kTextSide;
    const bool hasTitle = !title_.isEmpty();
    const bool hasMessage = !message_.isEmpty();
    const qreal titleHeight = hasTitle ? titleLabel_->sizeThatFits(QSizeF(textWidth, 0)).height() : 0;
    qreal messageHeight = hasMessage ? messageLabel_->sizeThatFits(QSizeF(textWidth, 0)).height() : 0;

    const int count = int(buttons_.size());
    const bool inRow = count == 2;
    const qreal buttonsHeight = inRow ? kButtonHeight : count * kButtonHeight;
    const qreal gap = hasTitle && hasMessage ? kTitleMessageGap : 0;
    qreal textHeight = kTextTop + titleHeight + gap + messageHeight + kTextBottom;
    // A message too long for the screen is cut: the buttons always stay reachable.
    const qreal maxHeight = std::max(0.0, area.height() - 2 * kScreenMargin);
    if (textHeight + buttonsHeight > maxHeight) {
        messageHeight = std::max(0.0, messageHeight - (textHeight + buttonsHeight - maxHeight));
        textHeight = kTextTop + titleHeight + gap + messageHeight + kTextBottom;
    }
    const qreal cardHeight = textHeight + buttonsHeight;
    card_->setFrame(QRectF((area.width() - kCardWidth) / 2, (area.height() - cardHeight) / 2, kCardWidth, cardHeight));

    titleLabel_->setHidden(!hasTitle);
    titleLabel_->setFrame(QRectF(kTextSide, kTextTop, textWidth, titleHeight));
    messageLabel_->setHidden(!hasMessage);
    messageLabel_->setFrame(QRectF(kTextSide, kTextTop + titleHeight + gap, textWidth, messageHeight));

    // Two buttons side by side (in index order, so a cancel button is on the left); otherwise
    // stacked, with the cancel button at the bottom.
    std::vector<Button*> order;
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
        if (!inRow || i == 0)
            card_->separators.emplace_back(0, frame.top(), kCardWidth, frame.top());
        if (inRow && i == 1)
            card_->separators.emplace_back(frame.left(), frame.top(), frame.left(), frame.bottom());
    }
    card_->update();
}

bool AlertView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == host_ && !dismissed_) {
        if (event->type() == QEvent::Resize) {
            setFrame(host_->bounds());
        } else if (event->type() == QEvent::ChildAdded) {
            // A view added to the window after the alert (a new screen) must not cover it; a
            // later alert stays above this one.
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child != this && child->isWidgetType() && !qobject_cast<AlertView*>(child))
                QTimer::singleShot(0, this, [this] {
                    if (!dismissed_)
                        raise();
                });
        }
    }
    return View::eventFilter(watched, event);
}

// The cover takes every touch that the card's buttons do not.
void AlertView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void AlertView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void AlertView::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void AlertView::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

bool AlertView::focusNextPrevChild(bool)
{
    return true; // the tab key does not lead to the views beneath
}

} // namespace plat
