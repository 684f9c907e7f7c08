#include "platform/ui/ProgressOverlay.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <numbers>

#include <QChildEvent>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QWheelEvent>

#include "platform/core/Dispatch.h"
#include "platform/ui/Window.h"

namespace plat {

namespace {

constexpr qreal kPadding = 16; // inside the box, around its content
constexpr qreal kIndicatorSize = 36; // spinner, ring and icons
constexpr qreal kSpacing = 10; // between the indicator and the text
constexpr qreal kMaxTextWidth = 200;
constexpr qreal kMinBoxWidth = 100;
constexpr qreal kWindowMargin = 20; // the box keeps this far from the window's edges
constexpr int kSpinnerSpokes = 12;
constexpr int kSpinnerIntervalMs = 80;
constexpr double kMaxDisplaySeconds = 5.0;

ProgressOverlay::Style& styleSlot()
{
    static ProgressOverlay::Style style;
    return style;
}

QPointer<ProgressOverlay>& instanceSlot()
{
    static QPointer<ProgressOverlay> overlay;
    return overlay;
}

// Calls into the overlay that have not taken effect yet, in the order they were made, numbered.
struct PendingCall {
    quint64 number;
    Block block;
};
std::mutex pendingMutex;
quint64 lastCallNumber = 0;
std::deque<PendingCall>& pendingCalls()
{
    static std::deque<PendingCall> calls;
    return calls;
}

// Runs the waiting calls up to the numbered one. A call whose turn came earlier (a later call was
// made on the main thread) has run already and is not run again.
void runPendingCallsThrough(quint64 last)
{
    for (;;) {
        Block next;
        {
            std::lock_guard lock(pendingMutex);
            if (pendingCalls().empty() || pendingCalls().front().number > last)
                return;
            next = std::move(pendingCalls().front().block);
            pendingCalls().pop_front();
        }
        next();
    }
}

// Runs the call on the main thread after every call made before it: on the main thread at once,
// after the calls from other threads still waiting for the main queue; from another thread in
// its place in the main queue, without waiting.
void inCallOrder(Block call)
{
    quint64 number = 0;
    {
        std::lock_guard lock(pendingMutex);
        number = ++lastCallNumber;
        pendingCalls().push_back({number, std::move(call)});
    }
    if (isMainThread())
        runPendingCallsThrough(number);
    else
        dispatchMainAsync([number] { runPendingCallsThrough(number); });
}

// The text as plain text: line feeds become line separators, nothing else is interpreted.
std::unique_ptr<QTextLayout> makeTextLayout(const QString& text, const QFont& font, qreal width, QSizeF* size)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QStringLiteral("\n"));
    plain.replace(QLatin1Char('\n'), QChar::LineSeparator);
    plain.replace(QLatin1Char('\r'), QChar::LineSeparator);
    auto layout = std::make_unique<QTextLayout>(plain, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    qreal y = 0;
    qreal widest = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout->endLayout();
    if (size)
        *size = QSizeF(std::ceil(widest), std::ceil(y));
    return layout;
}

QSizeF measureText(const QString& text, const QFont& font)
{
    if (text.isEmpty())
        return {0, 0};
    QSizeF size;
    makeTextLayout(text, font, kMaxTextWidth, &size);
    return size;
}

} // namespace

ProgressOverlay::ProgressOverlay()
{
    setObjectName(QStringLiteral("ProgressOverlay"));
    dismissTimer_.setSingleShot(true);
    // A coarse timer may fire a little early; a message must stay its full display time.
    dismissTimer_.setTimerType(Qt::PreciseTimer);
    connect(&dismissTimer_, &QTimer::timeout, this, [this] { hideNow(); });
    spinnerTimer_.setInterval(kSpinnerIntervalMs);
    connect(&spinnerTimer_, &QTimer::timeout, this, [this] {
        spinnerStep_ = (spinnerStep_ + 1) % kSpinnerSpokes;
        update(roundedRect(layoutParts().indicator).adjusted(-2, -2, 2, 2));
    });
    hide();
}

ProgressOverlay* ProgressOverlay::shared()
{
    if (!isMainThread()) {
        qWarning("ProgressOverlay::shared called off the main thread");
        return nullptr;
    }
    QPointer<ProgressOverlay>& slot = instanceSlot();
    if (!slot)
        slot = new ProgressOverlay();
    return slot;
}

ProgressOverlay::Style ProgressOverlay::defaultStyle()
{
    return styleSlot();
}

void ProgressOverlay::setDefaultStyle(const Style& style)
{
    inCallOrder([style] {
        styleSlot() = style;
        if (ProgressOverlay* overlay = instanceSlot()) {
            overlay->applyMask();
            overlay->update();
        }
    });
}

void ProgressOverlay::setOffsetFromCenter(const QPointF& offset)
{
    inCallOrder([offset] {
        styleSlot().offsetFromCenter = offset;
        if (ProgressOverlay* overlay = instanceSlot())
            overlay->update();
    });
}

void ProgressOverlay::showStatus(const QString& text)
{
    inCallOrder([text] { shared()->present(Mode::Status, text, 0); });
}

void ProgressOverlay::showProgress(const QString& text, double fraction)
{
    inCallOrder([text, fraction] { shared()->present(Mode::Progress, text, fraction); });
}

void ProgressOverlay::showInfo(const QString& text)
{
    inCallOrder([text] { shared()->present(Mode::Info, text, 0); });
}

void ProgressOverlay::showError(const QString& text)
{
    inCallOrder([text] { shared()->present(Mode::Error, text, 0); });
}

void ProgressOverlay::dismiss()
{
    inCallOrder([] {
        if (ProgressOverlay* overlay = instanceSlot())
            overlay->hideNow();
    });
}

double ProgressOverlay::displayDuration(const QString& text, double minimum)
{
    const double byLength = std::min(0.5 + 0.06 * double(text.size()), kMaxDisplaySeconds);
    // A minimum that is not a sensible number of seconds counts as none (and a day at most).
    const double floor = std::isfinite(minimum) ? std::clamp(minimum, 0.0, 86400.0) : 0.0;
    return std::max(floor, byLength);
}

std::optional<double> ProgressOverlay::scheduledDismissDelay() const
{
    if (!dismissTimer_.isActive())
        return std::nullopt;
    return dismissTimer_.interval() / 1000.0;
}

void ProgressOverlay::present(Mode mode, const QString& text, double fraction)
{
    Window* window = Window::keyWindow();
    if (!window) {
        hideNow();
        return;
    }
    dismissTimer_.stop();
    mode_ = mode;
    text_ = text;
    progress_ = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);

    if (mode == Mode::Status) {
        if (!spinnerTimer_.isActive())
            spinnerTimer_.start();
    } else {
        spinnerTimer_.stop();
    }
    if (mode == Mode::Info || mode == Mode::Error) {
        const double seconds = displayDuration(text, styleSlot().minimumDismissTimeInterval);
        dismissTimer_.start(int(std::lround(seconds * 1000.0)));
    }

    attachTo(window);
    applyMask();
    setFrame(window->bounds());
    show();
    raise();
    update();
}

void ProgressOverlay::hideNow()
{
    dismissTimer_.stop();
    spinnerTimer_.stop();
    mode_ = Mode::Hidden;
    text_.clear();
    progress_ = 0;
    detach();
}

void ProgressOverlay::attachTo(Window* window)
{
    if (host_ == window && parentWidget() == window)
        return;
    detach();
    host_ = window;
    // Watch the window for resizes and new views, and its views for being raised over us.
    window->installEventFilter(this);
    for (QWidget* child : window->subviews())
        child->installEventFilter(this);
    setParent(window);
}

void ProgressOverlay::detach()
{
    hide();
    if (host_) {
        host_->removeEventFilter(this);
        for (QObject* child : host_->children())
            child->removeEventFilter(this);
    }
    host_ = nullptr;
    // Out of the window while hidden: it is not one of the window's views, and it outlives it.
    if (parentWidget())
        setParent(nullptr);
}

void ProgressOverlay::applyMask()
{
    setAttribute(Qt::WA_TransparentForMouseEvents, styleSlot().maskType == MaskType::None);
}

ProgressOverlay::Parts ProgressOverlay::layoutParts() const
{
    const Style& style = styleSlot();
    const QSizeF textSize = measureText(text_, style.font.toQFont());
    const qreal contentWidth = std::max(kIndicatorSize, textSize.width());
    const qreal maxBoxHeight = std::max(0.0, height() - 2 * kWindowMargin);
    const qreal fixedHeight = 2 * kPadding + kIndicatorSize + (textSize.isEmpty() ? 0 : kSpacing);
    // A text too long for the window is cut at the box's bottom edge.
    const qreal textHeight = std::max(0.0, std::min(textSize.height(), maxBoxHeight - fixedHeight));

    const QSizeF box(std::max(kMinBoxWidth, contentWidth + 2 * kPadding), fixedHeight + textHeight);
    const QPointF center = QPointF(width() / 2.0, height() / 2.0) + style.offsetFromCenter;
    Parts g;
    g.box = QRectF(QPointF(std::round(center.x() - box.width() / 2), std::round(center.y() - box.height() / 2)), box);
    g.indicator = QRectF(g.box.center().x() - kIndicatorSize / 2, g.box.top() + kPadding, kIndicatorSize, kIndicatorSize);
    if (!textSize.isEmpty())
        g.text = QRectF(g.box.center().x() - textSize.width() / 2, g.indicator.bottom() + kSpacing, textSize.width(), textHeight);
    return g;
}

QRectF ProgressOverlay::boxFrame() const
{
    return isShowing() ? layoutParts().box : QRectF();
}

QRectF ProgressOverlay::indicatorFrame() const
{
    return isShowing() ? layoutParts().indicator : QRectF();
}

QRectF ProgressOverlay::textFrame() const
{
    return isShowing() ? layoutParts().text : QRectF();
}

void ProgressOverlay::paintEvent(QPaintEvent*)
{
    if (!isShowing())
        return;
    const Style& style = styleSlot();
    const Parts g = layoutParts();
    const QColor foreground = style.foregroundColor.resolved();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.backgroundColor.resolved());
    painter.drawRoundedRect(g.box, style.cornerRadius, style.cornerRadius);

    paintIndicator(painter, g.indicator, foreground);

    if (!g.text.isEmpty()) {
        const QFont font = style.font.toQFont();
        QSizeF size;
        const std::unique_ptr<QTextLayout> layout = makeTextLayout(text_, font, g.text.width(), &size);
        painter.save();
        painter.setClipRect(g.text);
        painter.setPen(foreground);
        layout->draw(&painter, g.text.topLeft());
        painter.restore();
    }
}

void ProgressOverlay::paintIndicator(QPainter& painter, const QRectF& r, const QColor& color) const
{
    const QPointF c = r.center();
    const qreal radius = r.width() / 2;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    switch (mode_) {
    case Mode::Status:
        // Spokes, brightest at the current step, fading behind it as it turns.
        for (int i = 0; i < kSpinnerSpokes; ++i) {
            const int age = (spinnerStep_ - i + kSpinnerSpokes) % kSpinnerSpokes;
            QColor spoke = color;
            spoke.setAlphaF(color.alphaF() * (1.0 - 0.75 * age / (kSpinnerSpokes - 1)));
            painter.setPen(QPen(spoke, 3.2, Qt::SolidLine, Qt::RoundCap));
            const qreal angle = 2 * std::numbers::pi * i / kSpinnerSpokes - std::numbers::pi / 2;
            const QPointF dir(std::cos(angle), std::sin(angle));
            painter.drawLine(c + dir * radius * 0.45, c + dir * radius * 0.9);
        }
        break;
    case Mode::Progress: {
        const QRectF ring = r.adjusted(2, 2, -2, -2);
        QColor track = color;
        track.setAlphaF(color.alphaF() * 0.25);
        painter.setPen(QPen(track, 3));
        painter.drawEllipse(ring);
        painter.setPen(QPen(color, 3, Qt::SolidLine, Qt::FlatCap));
        // From twelve o'clock, clockwise.
        painter.drawArc(ring, 90 * 16, -int(std::lround(progress_ * 360 * 16)));
        break;
    }
    case Mode::Info:
        painter.setPen(QPen(color, 2));
        painter.drawEllipse(r.adjusted(2, 2, -2, -2));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(c.x(), c.y() - radius * 0.5), 2.2, 2.2);
        painter.setPen(QPen(color, 3.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x(), c.y() - radius * 0.08), QPointF(c.x(), c.y() + radius * 0.5));
        break;
    case Mode::Error: {
        painter.setPen(QPen(color, 2));
        painter.drawEllipse(r.adjusted(2, 2, -2, -2));
        painter.setPen(QPen(color, 3.2, Qt::SolidLine, Qt::RoundCap));
        const qreal d = radius * 0.33;
        painter.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
        painter.drawLine(c + QPointF(d, -d), c + QPointF(-d, d));
        break;
    }
    case Mode::Hidden:
        break;
    }
    painter.restore();
}

// Touches on the overlay end here: the views beneath never see them.
void ProgressOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void ProgressOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void ProgressOverlay::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void ProgressOverlay::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void ProgressOverlay::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

bool ProgressOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (!isShowing() || !host_)
        return false;
    if (watched == host_) {
        if (event->type() == QEvent::Resize) {
            if (auto* window = qobject_cast<Window*>(watched))
                setFrame(window->bounds());
        } else if (event->type() == QEvent::ChildAdded) {
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child != this && child->isWidgetType()) {
                child->installEventFilter(this);
                raise();
                // Whatever the adding code does next with the stacking order, we end on top.
                QTimer::singleShot(0, this, [this] {
                    if (isShowing())
                        raise();
                });
            }
        }
    } else if (event->type() == QEvent::ZOrderChange && watched->parent() == host_) {
        raise();
    }
    return false;
}

} // namespace plat
