/*
 * Exercises the shared ProgressOverlay: which message it shows, how long self-dismissing messages
 * stay, how the progress ring and text are drawn and laid out, whether it blocks clicks, and how
 * calls from worker threads are ordered. Every test drives the single instance through static
 * calls and reads it back through shared(). The fixture installs an opaque black-and-white style
 * and a fresh key window first. On teardown it dismisses, deletes the window and resets the
 * default style, so no message or style carries into the next test. Drawing is checked by grabbing
 * the window and reading grey levels at chosen points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPointer>
#include <QTest>

#include "platform/ui/Button.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

using plat::ProgressOverlay;
using Mode = ProgressOverlay::Mode;

// An opaque black box with white drawing, so that pixels can be read without blending.
ProgressOverlay::Style testStyle()
{
    ProgressOverlay::Style style;
    style.backgroundColor = QColor(Qt::black);
    style.foregroundColor = QColor(Qt::white);
    // Two seconds is the floor that the display-time tests below expect for short texts.
    style.minimumDismissTimeInterval = 2.0;
    style.font = plat::Font::unadjustedSystemFontOfSize(15);
    style.cornerRadius = 5;
    return style;
}

class ProgressOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The style is installed before any show, so every message in the test is drawn with it.
        ProgressOverlay::setDefaultStyle(testStyle());
        window_ = new plat::Window;
        // The overlay attaches itself to the key window, as later tests check through
        // parentWidget.
        window_->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // Dismissing before the window is deleted matters because the shared overlay outlives any
        // one window. Resetting the style afterwards stops the test style from reaching other test
        // files.
        ProgressOverlay::dismiss();
        delete window_.data();
        ProgressOverlay::setDefaultStyle({});
        testenv::drainMainQueue();
    }

    static ProgressOverlay* overlay() { return ProgressOverlay::shared(); }

    plat::Button* addButton(const QRectF& frame, int* taps)
    {
        auto* button = new plat::Button;
        button->setFrame(frame);
        button->setTitle(QStringLiteral("tap"));
        // The lambda captures the counter's address, so each tap increments the caller's variable.
        button->addTarget(button, "tap", [taps](plat::Button*) { ++*taps; });
        window_->addSubview(button);
        return button;
    }

    // A click through the window, routed to whatever view is on top at that point.
    void tapAt(const QPointF& point)
    {
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
    }

    QImage grabWindow() { return window_->grab().toImage(); }

    static int brightness(const QImage& image, const QPointF& p)
    {
        // Grabbed images are in device pixels, so logical coordinates are scaled by the ratio. At
        // ratio 2, the point (10, 5) reads pixel (20, 10). qGray then gives a level from 0 to 255.
        const qreal dpr = image.devicePixelRatio();
        return qGray(image.pixel(QPoint(int(p.x() * dpr), int(p.y() * dpr))));
    }

    testenv::ScreenProfileScope screen_{QStringLiteral("iphone")};
    QPointer<plat::Window> window_;
};

TEST_F(ProgressOverlayTest, ANewMessageReplacesTheOneShowing)
{
    struct Step {
        std::function<void()> show;
        Mode mode;
        QString text;
        bool dismissesItself;
    };
    const std::vector<Step> steps = {
        {[] { ProgressOverlay::showStatus(QStringLiteral("正在加载")); }, Mode::Status, QStringLiteral("正在加载"), false},
        {[] { ProgressOverlay::showProgress(QStringLiteral("正在上传"), 0.4); }, Mode::Progress, QStringLiteral("正在上传"),
         false},
        {[] { ProgressOverlay::showInfo(QStringLiteral("请先设置服务器地址")); }, Mode::Info,
         QStringLiteral("请先设置服务器地址"), true},
        // A busy message after an information message must not be taken away by its timer.
        {[] { ProgressOverlay::showStatus(QStringLiteral("正在处理")); }, Mode::Status, QStringLiteral("正在处理"), false},
        {[] { ProgressOverlay::showError(QStringLiteral("网络连接异常")); }, Mode::Error, QStringLiteral("网络连接异常"), true},
    };
    // Info and Error messages schedule their own dismissal, while Status and Progress messages do
    // not. Exactly one overlay child after each step shows that a new message reuses the showing
    // overlay rather than stacking a second one.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text.toStdString());
        step.show();
        EXPECT_EQ(overlay()->mode(), step.mode);
        EXPECT_EQ(overlay()->text(), step.text);
        EXPECT_EQ(overlay()->scheduledDismissDelay().has_value(), step.dismissesItself);
        EXPECT_EQ(window_->findChildren<ProgressOverlay*>().size(), 1);
        EXPECT_EQ(overlay()->parentWidget(), window_.data());
        EXPECT_TRUE(overlay()->isVisible());
    }
    // Dismissing hides the overlay, cancels any scheduled delay and takes it out of the window's
    // children.
    ProgressOverlay::dismiss();
    EXPECT_FALSE(overlay()->isShowing());
    EXPECT_FALSE(overlay()->isVisible());
    EXPECT_FALSE(overlay()->scheduledDismissDelay().has_value());
    EXPECT_TRUE(window_->findChildren<ProgressOverlay*>().isEmpty());
}

TEST_F(ProgressOverlayTest, AnErrorGoesAwayByItselfNotBeforeItsDisplayTime)
{
    QElapsedTimer clock;
    clock.start();
    ProgressOverlay::showStatus(QStringLiteral("正在加载"));
    ProgressOverlay::showError(QStringLiteral("网络连接异常"));
    ASSERT_EQ(overlay()->mode(), Mode::Error);
    // Six seconds is well beyond the 2 s display time, so a timeout here means the error never
    // left by itself.
    ASSERT_TRUE(testenv::waitUntil([] { return !ProgressOverlay::shared()->isShowing(); }, std::chrono::seconds(6)));
    EXPECT_GE(clock.elapsed(), 2000);
    EXPECT_FALSE(overlay()->isVisible());
}

TEST_F(ProgressOverlayTest, DisplayTimeGrowsWithTheTextBetweenTheMinimumAndFiveSeconds)
{
    struct Case {
        QString text;
        double minimum;
        double expected;
    };
    // Empty and short texts get the minimum. Fifty characters give 3.5 s, between the two limits.
    // Four hundred characters would pass five seconds and are held at 5.0. With a minimum of 6.0,
    // the minimum wins over the five-second cap.
    const std::vector<Case> cases = {
        {QString(), 2.0, 2.0},
        {QStringLiteral("网络连接异常"), 2.0, 2.0},
        {QString(50, QLatin1Char('a')), 2.0, 3.5},
        {QString(400, QChar(0x4E2D)), 2.0, 5.0},
        {QString(400, QChar(0x4E2D)), 6.0, 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_DOUBLE_EQ(ProgressOverlay::displayDuration(c.text, c.minimum), c.expected);
        auto style = testStyle();
        style.minimumDismissTimeInterval = c.minimum;
        ProgressOverlay::setDefaultStyle(style);
        // Showing with that minimum in the style must schedule the same delay that displayDuration
        // computed.
        ProgressOverlay::showInfo(c.text);
        ASSERT_TRUE(overlay()->scheduledDismissDelay().has_value());
        EXPECT_NEAR(*overlay()->scheduledDismissDelay(), c.expected, 0.001);
    }
}

TEST_F(ProgressOverlayTest, TheRingIsFilledClockwiseFromTheTopToTheClampedFraction)
{
    struct Case {
        double fraction;
        double shown;
    };
    // Fractions below 0 and NaN show as an empty ring, and fractions above 1 show as a full one.
    const std::vector<Case> cases = {
        {0.1, 0.1}, {0.4, 0.4}, {0.6, 0.6}, {0.9, 0.9}, {-0.5, 0.0}, {7.0, 1.0}, {std::numeric_limits<double>::quiet_NaN(), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        ProgressOverlay::showProgress(QStringLiteral("正在上传"), c.fraction);
        EXPECT_DOUBLE_EQ(overlay()->progress(), c.shown);
        const QImage image = grabWindow();
        const QPointF center = overlay()->mapTo(window_, overlay()->indicatorFrame().center().toPoint());
        // The sample radius sits two pixels in from the indicator frame's edge. Because y grows
        // downward, +radius on y is six o'clock.
        const qreal radius = overlay()->indicatorFrame().width() / 2 - 2;
        // Three, six and nine o'clock: a quarter, a half and three quarters of the way round.
        const std::vector<std::pair<double, QPointF>> marks = {
            {0.25, center + QPointF(radius, 0)},
            {0.50, center + QPointF(0, radius)},
            {0.75, center + QPointF(-radius, 0)},
        };
        for (const auto& [turn, point] : marks) {
            SCOPED_TRACE(turn);
            // With clockwise filling from twelve o'clock, a mark is lit only when the fraction has
            // passed it. For example, 0.4 lights three o'clock (0.25) but not six (0.5). Levels
            // above 180 count as white drawing, and below 120 as the black box.
            if (c.shown > turn)
                EXPECT_GT(brightness(image, point), 180);
            else
                EXPECT_LT(brightness(image, point), 120);
        }
    }
}

TEST_F(ProgressOverlayTest, TouchesBeneathAreBlockedWhileAMessageShows)
{
    int taps = 0;
    int lateTaps = 0;
    plat::Button* button = addButton(QRectF(20, 560, 120, 44), &taps);
    tapAt(button->frame().center());
    // This proves clicks through tapAt reach the button at all, so the blocked click below means
    // something.
    ASSERT_EQ(taps, 1) << "the click must reach an uncovered button";

    ProgressOverlay::showStatus(QStringLiteral("正在加载"));
    tapAt(button->frame().center());
    EXPECT_EQ(taps, 1);

    // Views added or raised while the message shows stay beneath it.
    plat::Button* late = addButton(QRectF(200, 560, 120, 44), &lateTaps);
    window_->bringSubviewToFront(button);
    tapAt(late->frame().center());
    tapAt(button->frame().center());
    EXPECT_EQ(lateTaps, 0);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(window_->subviews().last(), overlay());

    // After dismissal, both buttons receive clicks again, bringing the counts to 2 and 1.
    ProgressOverlay::dismiss();
    tapAt(button->frame().center());
    tapAt(late->frame().center());
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(lateTaps, 1);

    // Without a mask, touches pass through.
    auto style = testStyle();
    // With no mask, the overlay lets clicks through to the button even while a message shows, so
    // the count reaches 3.
    style.maskType = ProgressOverlay::MaskType::None;
    ProgressOverlay::setDefaultStyle(style);
    ProgressOverlay::showInfo(QStringLiteral("x"));
    tapAt(button->frame().center());
    EXPECT_EQ(taps, 3);
}

TEST_F(ProgressOverlayTest, MarkupIsShownAsLiteralText)
{
    const QString markup = QStringLiteral("<b>x</b>");
    ProgressOverlay::showInfo(markup);
    EXPECT_EQ(overlay()->text(), markup);
    const QFontMetricsF metrics(testStyle().font.toQFont());
    const QRectF textFrame = overlay()->textFrame();
    // The text frame's width matches the advance of all eight literal characters. Rendering the
    // markup would measure only one bold letter.
    EXPECT_NEAR(textFrame.width(), metrics.horizontalAdvance(markup), 1.5);

    // What is painted spans the whole literal text, not one bold letter.
    const QImage image = grabWindow();
    const QRectF area(overlay()->mapTo(window_, textFrame.topLeft().toPoint()), textFrame.size());
    int left = -1;
    int right = -1;
    // Each column is scanned down until its first bright pixel, then the scan moves to the next
    // column. left keeps the first column with ink and right the last. Their span must cover at
    // least 80% of the full literal advance.
    for (int x = int(area.left()); x < int(area.right()); ++x)
        for (int y = int(area.top()); y < int(area.bottom()); ++y)
            if (brightness(image, QPointF(x, y)) > 128) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
    ASSERT_GE(left, 0) << "no text was painted";
    EXPECT_GT(right - left, 0.8 * metrics.horizontalAdvance(markup));
}

TEST_F(ProgressOverlayTest, LongTextsWrapWithinTheBoxAndTheBoxStaysInTheWindow)
{
    struct Case {
        QString name;
        QString text;
        bool severalLines;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("short"), QStringLiteral("正在加载"), false},
        {QStringLiteral("chinese"), QString(40, QChar(0x7F51)), true},
        {QStringLiteral("one long word"), QString(120, QLatin1Char('w')), true},
        {QStringLiteral("line feeds"), QStringLiteral("a\nb"), true},
        {QStringLiteral("huge"), QString(6000, QChar(0x7F51)), true},
    };
    // More than 1.5 line spacings of height means the text took at least two lines.
    const qreal lineSpacing = QFontMetricsF(testStyle().font.toQFont()).lineSpacing();
    const QRectF windowRect(QPointF(0, 0), window_->frame().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ProgressOverlay::showError(c.text);
        const QRectF box = overlay()->boxFrame();
        const QRectF text = overlay()->textFrame();
        EXPECT_LE(text.width(), 200.0);
        // The cases cover a short text, Chinese text wrapped by width, one long unbroken word, an
        // explicit line feed, and a 6000-character text. Even the huge text must stay inside the
        // window and keep the box centred.
        EXPECT_EQ(text.height() > 1.5 * lineSpacing, c.severalLines);
        EXPECT_TRUE(box.contains(text));
        EXPECT_TRUE(box.contains(overlay()->indicatorFrame()));
        EXPECT_TRUE(windowRect.contains(box));
        EXPECT_NEAR(box.center().x(), windowRect.center().x(), 0.5);
        EXPECT_NEAR(box.center().y(), windowRect.center().y(), 0.5);
    }
}

TEST_F(ProgressOverlayTest, TheBoxMovesByTheOffsetFromTheCentre)
{
    ProgressOverlay::setOffsetFromCenter(QPointF(30, -40));
    ProgressOverlay::showStatus(QStringLiteral("正在加载"));
    const QPointF center = overlay()->boxFrame().center();
    // The "iphone" screen is 375 × 667, so the offset moves the centre from (187.5, 333.5) to
    // (217.5, 293.5).
    EXPECT_NEAR(center.x(), 375 / 2.0 + 30, 0.5);
    EXPECT_NEAR(center.y(), 667 / 2.0 - 40, 0.5);
}

TEST_F(ProgressOverlayTest, ACallFromAWorkerThreadIsCarriedOverToTheMainThread)
{
    std::thread worker([] { ProgressOverlay::showInfo(QStringLiteral("from a worker")); });
    worker.join();
    // A call from a worker thread is posted to the main thread, so after the join nothing is
    // showing yet. Draining the main queue applies the message.
    EXPECT_FALSE(overlay()->isShowing());
    testenv::drainMainQueue();
    EXPECT_EQ(overlay()->mode(), Mode::Info);
    EXPECT_EQ(overlay()->text(), QStringLiteral("from a worker"));
}

TEST_F(ProgressOverlayTest, CallsTakeEffectInTheOrderTheyWereMadeWhateverTheThread)
{
    struct Case {
        const char* name;
        std::function<void()> onMain; // called on the main thread after the worker's calls
        Mode mode;
        QString text;
    };
    const std::vector<Case> cases = {
        {"a dismissal after a worker's progress", [] { ProgressOverlay::dismiss(); }, Mode::Hidden, QString()},
        {"a message after a worker's progress", [] { ProgressOverlay::showInfo(QStringLiteral("done")); }, Mode::Info,
         QStringLiteral("done")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The main thread runs no events while the worker calls: its calls wait for the main queue.
        std::thread worker([] {
            ProgressOverlay::showStatus(QStringLiteral("working"));
            ProgressOverlay::showProgress(QStringLiteral("uploading"), 0.5);
            ProgressOverlay::showProgress(QStringLiteral("uploading"), 0.9);
        });
        worker.join();
        c.onMain(); // acts at once, after the worker's calls
        EXPECT_EQ(overlay()->mode(), c.mode);
        EXPECT_EQ(overlay()->text(), c.text);
        testenv::drainMainQueue(); // the worker's postings find nothing left to do
        EXPECT_EQ(overlay()->mode(), c.mode);
        EXPECT_EQ(overlay()->text(), c.text);
        // Dismissing here makes each case start from a hidden overlay.
        ProgressOverlay::dismiss();
    }
}

TEST_F(ProgressOverlayTest, WithoutAKeyWindowNothingShowsAndTheOverlayOutlivesItsWindow)
{
    ProgressOverlay::showStatus(QStringLiteral("正在加载"));
    delete window_.data(); // while the message shows
    // Deleting the showing overlay's window leaves no key window. The overlay itself survives,
    // since it is read again below.
    ASSERT_EQ(plat::Window::keyWindow(), nullptr);

    ProgressOverlay::showInfo(QStringLiteral("请先设置服务器地址"));
    // With no key window, the message is not shown at all.
    EXPECT_FALSE(overlay()->isShowing());
    EXPECT_FALSE(overlay()->isVisible());
    ProgressOverlay::dismiss();

    window_ = new plat::Window;
    window_->makeKeyAndVisible();
    ProgressOverlay::showInfo(QStringLiteral("请先设置服务器地址"));
    EXPECT_TRUE(overlay()->isShowing());
    // Once a new key window exists, the overlay shows again inside it.
    EXPECT_EQ(overlay()->parentWidget(), window_.data());
}

} // namespace
