/*
 * Tests the app's HUD functions, which drive the shared ProgressOverlay, over a window made to
 * look like an order list. Each test loads the HUD tool first and gets a fresh screen; teardown
 * dismisses, deletes the window, resets the overlay's default style and drains the main queue so
 * the next test starts with a hidden overlay. The cases cover mode changes, automatic dismissal
 * delays, centring with an offset, calls made from a worker thread, the overlay font under screen
 * scaling, and the pixels drawn.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPointer>

#include "Base/HUD.h"
#include "Base/ZbHUDTool.h"
#include "Other/Category/NexRuntimeFont.h"
#include "platform/core/Dispatch.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

using plat::ProgressOverlay;
using Mode = ProgressOverlay::Mode;

plat::Label* addLabel(plat::View* parent, const QRectF& frame, const QString& text, qreal size, const QColor& color)
{
    auto* label = new plat::Label;
    label->setFrame(frame);
    label->setText(text);
    // The unadjusted font keeps the screen's labels independent of the runtime font scaling that
    // one test loads.
    label->setTextFont(plat::Font::unadjustedSystemFontOfSize(size));
    label->setTextColor(color);
    parent->addSubview(label);
    return label;
}

// A window that looks like a screen of the app: a blue top bar and a list of orders.
plat::Window* makeScreen()
{
    auto* window = new plat::Window;
    auto* root = new plat::ViewController;
    window->setRootViewController(root);
    plat::View* view = root->view();
    view->setBackgroundColor(QColor(242, 242, 242));
    const qreal w = window->frame().width();
    auto* bar = new plat::View(QRectF(0, 0, w, 64));
    bar->setBackgroundColor(QColor(50, 165, 254));
    view->addSubview(bar);
    auto* title = addLabel(bar, QRectF(0, 20, w, 44), QStringLiteral("工单列表"), 17, Qt::white);
    title->setTextAlignment(Qt::AlignHCenter);
    for (int i = 0; i < 8; ++i) {
        // Eight rows of height 64, 72 apart from y 74, fill most of the screen under the top bar
        // so overlay drawing lands over real content.
        auto* row = new plat::View(QRectF(0, 74 + i * 72, w, 64));
        row->setBackgroundColor(QColor(Qt::white));
        view->addSubview(row);
        addLabel(row, QRectF(15, 8, w - 30, 24), QStringLiteral("工单 A10%1  粤B·1234%2").arg(20 + i).arg(i), 16,
                 QColor(51, 51, 51));
        addLabel(row, QRectF(15, 36, w - 30, 20), QStringLiteral("2024-05-%1  保养 · 待上传").arg(10 + i), 13,
                 QColor(153, 153, 153));
    }
    // Making the window key gives the overlay a window to appear in.
    window->makeKeyAndVisible();
    return window;
}

class HudFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Loaded before every test, because the HUD functions rely on what it sets up.
        app::ZbHUDTool::load();
        window_ = makeScreen();
    }

    void TearDown() override
    {
        app::HUDDismiss();
        delete window_.data();
        // Resets the default style that loading the HUD tool changes, including the 15-point font
        // checked below.
        ProgressOverlay::setDefaultStyle({});
        testenv::drainMainQueue();
    }

    static ProgressOverlay* overlay() { return ProgressOverlay::shared(); }
    QPointF windowCenter() const { return QRectF(QPointF(), window_->frame().size()).center(); }

    testenv::ScreenProfileScope screen_{QStringLiteral("iphone")};
    QPointer<plat::Window> window_;
};

// The error replaces the spinner in the same overlay and hides itself within 6 seconds but not
// before 2000 ms.
TEST_F(HudFunctionsTest, AnErrorAfterAStatusReplacesTheSpinnerAndGoesAwayByItself)
{
    QElapsedTimer clock;
    clock.start();
    app::HUDShowStatus(QStringLiteral("正在加载"));
    ASSERT_EQ(overlay()->mode(), Mode::Status);
    app::HUDShowError(QStringLiteral("网络连接异常"));
    EXPECT_EQ(overlay()->mode(), Mode::Error);
    EXPECT_EQ(overlay()->text(), QStringLiteral("网络连接异常"));
    ASSERT_TRUE(testenv::waitUntil([] { return !ProgressOverlay::shared()->isShowing(); }, std::chrono::seconds(6)));
    EXPECT_GE(clock.elapsed(), 2000);
    EXPECT_FALSE(overlay()->isVisible());
}

TEST_F(HudFunctionsTest, InformationAndErrorsStayAtLeastTwoSecondsBusyAndProgressUntilDismissed)
{
    const QString serverMessage = QStringLiteral("工单已被其他人员锁定，请联系前台确认后再上传资料，谢谢配合");
    struct Case {
        const char* name;
        std::function<void()> show;
        std::optional<double> delay;
    };
    // Info and error schedule a 2.0-second dismissal; a long error uses displayDuration of its
    // text with a 2.0 floor, so it may be longer; status and progress schedule none and stay until
    // dismissed.
    const std::vector<Case> cases = {
        {"info", [] { app::HUDShowInfo(QStringLiteral("输入框不能为空")); }, 2.0},
        {"error", [] { app::HUDShowError(QStringLiteral("网络连接异常")); }, 2.0},
        {"long error", [&] { app::HUDShowError(serverMessage); }, ProgressOverlay::displayDuration(serverMessage, 2.0)},
        {"status", [] { app::HUDShowStatus(QStringLiteral("正在合成PDF")); }, std::nullopt},
        {"progress", [] { app::HUDShowProgress(QStringLiteral("正在上传"), 0.5); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        const std::optional<double> delay = overlay()->scheduledDismissDelay();
        ASSERT_EQ(delay.has_value(), c.delay.has_value());
        if (delay) {
            EXPECT_GE(*delay, 2.0);
            EXPECT_NEAR(*delay, *c.delay, 0.001);
        }
    }
}

TEST_F(HudFunctionsTest, OnTheMainThreadEachFunctionActsAtOnceAndInfoAndStatusRecentre)
{
    struct Case {
        const char* name;
        std::function<void()> show;
        Mode mode;
        bool recentres;
    };
    const std::vector<Case> cases = {
        {"info", [] { app::HUDShowInfo(QStringLiteral("请先设置服务器地址")); }, Mode::Info, true},
        {"status", [] { app::HUDShowStatus(QStringLiteral("正在加载")); }, Mode::Status, true},
        {"error", [] { app::HUDShowError(QStringLiteral("网络连接异常")); }, Mode::Error, false},
        {"progress", [] { app::HUDShowProgress(QStringLiteral("正在上传"), 0.25); }, Mode::Progress, false},
    };
    // Info and status recentre, ignoring the offset; error and progress keep it, so their box
    // centre is the window centre plus (30, 40).
    const QPointF offset(30, 40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressOverlay::setOffsetFromCenter(offset);
        c.show(); // no event processing after this: the message must already be there
        EXPECT_EQ(overlay()->mode(), c.mode);
        EXPECT_TRUE(overlay()->isVisible());
        const QPointF expected = windowCenter() + (c.recentres ? QPointF() : offset);
        EXPECT_NEAR(overlay()->boxFrame().center().x(), expected.x(), 0.5);
        EXPECT_NEAR(overlay()->boxFrame().center().y(), expected.y(), 0.5);
        app::HUDDismiss();
        EXPECT_FALSE(overlay()->isShowing());
        EXPECT_FALSE(overlay()->isVisible());
    }
}

TEST_F(HudFunctionsTest, CallsFromAWorkerRunInPostingOrderOnceTheMainThreadRunsThem)
{
    struct Seen {
        Mode mode;
        QString text;
        double progress;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    // Posted by the worker after each call: records what shows once that call has run.
    const auto record = [&seen] {
        plat::dispatchMainAsync([&seen] {
            ProgressOverlay* o = ProgressOverlay::shared();
            seen.push_back({o->mode(), o->text(), o->progress()});
        });
    };

    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker([&] {
        app::HUDShowStatus(QStringLiteral("正在处理"));
        record();
        app::HUDShowProgress(QStringLiteral("正在上传"), 0.4);
        record();
        app::HUDShowProgress(QStringLiteral("正在上传"), 0.8);
        record();
        app::HUDShowError(QStringLiteral("网络连接异常"));
        record();
        app::HUDDismiss();
        record();
        done.set_value();
    });
    // The main thread is busy here (it runs no events), yet the worker finishes.
    const bool workerFinished = finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // If the worker blocked on the main thread, events are served so that join returns; the
    // assertion after it still fails the test.
    if (!workerFinished) // a worker waiting for the main thread: serve it so that it can be joined
        testenv::waitUntil([&] { return finished.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    worker.join();
    ASSERT_TRUE(workerFinished) << "the worker waited for the main thread";
    EXPECT_FALSE(overlay()->isShowing());
    // Nothing ran while the main thread waited: the worker's calls were queued, not executed.
    EXPECT_TRUE(seen.empty());

    testenv::drainMainQueue();
    // Progress reads 0.0 for status, error and hidden, so only progress mode carries a value.
    const std::vector<Seen> expected = {
        {Mode::Status, QStringLiteral("正在处理"), 0.0},
        {Mode::Progress, QStringLiteral("正在上传"), 0.4},
        {Mode::Progress, QStringLiteral("正在上传"), 0.8},
        {Mode::Error, QStringLiteral("网络连接异常"), 0.0},
        {Mode::Hidden, QString(), 0.0},
    };
    EXPECT_EQ(seen, expected);
}

TEST_F(HudFunctionsTest, ADismissalOnTheMainThreadIsNotUndoneByProgressAWorkerReportedBefore)
{
    // An upload reports its progress from a worker; its end dismisses on the main thread while
    // those reports still wait for the main queue.
    std::thread worker([] {
        // Five progress reports, 0.2 up to 1.0, are queued for the main thread before the worker
        // ends.
        for (int i = 1; i <= 5; ++i)
            app::HUDShowProgress(QStringLiteral("正在上传"), i / 5.0);
    });
    worker.join();
    app::HUDDismiss();
    EXPECT_FALSE(overlay()->isShowing());
    // Draining runs the queued progress reports after the dismissal; the overlay must stay hidden,
    // so reports older than a dismissal are dropped.
    testenv::drainMainQueue();
    EXPECT_FALSE(overlay()->isShowing());
    EXPECT_FALSE(overlay()->isVisible());
}

TEST_F(HudFunctionsTest, TheOverlayTextIsFifteenPointsOnEveryDeviceAfterTheFontScalingLoads)
{
    app::NexRuntimeFont::load();
    const QString text = QStringLiteral("正在加载");
    const QFontMetricsF fifteen(plat::Font::unadjustedSystemFontOfSize(15).toQFont());
    std::optional<QSizeF> firstSize;
    for (const char* name : {"iphone-se", "iphone", "iphone-plus", "ipad"}) {
        SCOPED_TRACE(name);
        screen_.set(plat::ScreenProfile::named(QString::fromLatin1(name)));
        delete window_.data();
        window_ = makeScreen();
        // Whether the hook runs before or after the scaling is installed, the overlay keeps 15.
        app::ZbHUDTool::load();
        app::HUDShowInfo(text);
        EXPECT_DOUBLE_EQ(ProgressOverlay::defaultStyle().font.pointSize, 15.0);
        const QSizeF size = overlay()->textFrame().size();
        // Width and height match 15-point metrics within 1 and 1.5 points, and the size is the
        // same on every profile.
        EXPECT_NEAR(size.width(), fifteen.horizontalAdvance(text), 1.0);
        EXPECT_NEAR(size.height(), fifteen.height(), 1.5);
        if (!firstSize)
            firstSize = size;
        EXPECT_EQ(size, *firstSize);
    }
    // The scaling is really in force: the same request elsewhere in the app is scaled.
    screen_.set(plat::ScreenProfile::named(QStringLiteral("iphone-se")));
    // On iphone-se a 15-point request elsewhere gives 15 times 320/375, 12.8 points, proving the
    // scaling the overlay avoids is active.
    EXPECT_NEAR(plat::Font::systemFontOfSize(15).pointSize, 15.0 * 320 / 375, 1e-9);
}

TEST_F(HudFunctionsTest, EachMessageShowsACentredTranslucentBoxOverTheUndimmedScreen)
{
    struct Case {
        QString shot;
        std::function<void()> show;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("hud-status"), [] { app::HUDShowStatus(QStringLiteral("正在加载")); }},
        {QStringLiteral("hud-progress"), [] { app::HUDShowProgress(QStringLiteral("正在上传"), 0.4); }},
        {QStringLiteral("hud-info"), [] { app::HUDShowInfo(QStringLiteral("请先设置服务器地址")); }},
        {QStringLiteral("hud-error"), [] { app::HUDShowError(QStringLiteral("网络连接异常")); }},
    };
    const QImage before = window_->grab().toImage();
    const qreal dpr = before.devicePixelRatio();
    // Points are multiplied by the device pixel ratio so sampling hits the same spot in the
    // grabbed image.
    const auto pixel = [dpr](const QImage& image, const QPointF& p) {
        return QColor(image.pixel(QPoint(int(p.x() * dpr), int(p.y() * dpr))));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shot.toStdString());
        c.show();
        const QImage after = window_->grab().toImage();
        testenv::saveScreenshot(window_, c.shot);

        const QRectF box = overlay()->boxFrame();
        EXPECT_NEAR(box.center().x(), windowCenter().x(), 0.5);
        EXPECT_NEAR(box.center().y(), windowCenter().y(), 0.5);

        // Outside the box the screen is untouched: the mask blocks touches but does not dim.
        for (const QPointF p : {QPointF(10, 30), QPointF(20, 90), QPointF(300, 600)})
            EXPECT_EQ(pixel(after, p), pixel(before, p));

        // Inside the box, beside its content: black at alpha 0.7 over the screen.
        const QPointF inside(box.left() + 4, box.center().y());
        const QColor under = pixel(before, inside);
        const QColor shown = pixel(after, inside);
        // Black at alpha 0.7 leaves 30 percent of the colour below: a background of 242 becomes
        // about 73, with a tolerance of 4.
        EXPECT_NEAR(shown.red(), under.red() * 0.3, 4);
        EXPECT_NEAR(shown.green(), under.green() * 0.3, 4);
        EXPECT_NEAR(shown.blue(), under.blue() * 0.3, 4);

        // White drawing in the indicator and in the text.
        for (const QRectF& part : {overlay()->indicatorFrame(), overlay()->textFrame()}) {
            int brightest = 0;
            for (qreal y = part.top(); y < part.bottom(); y += 1)
                for (qreal x = part.left(); x < part.right(); x += 1)
                    brightest = std::max(brightest, qGray(pixel(after, QPointF(x, y)).rgb()));
            // A grey level above 230 somewhere in the indicator and in the text shows white
            // drawing in each.
            EXPECT_GT(brightest, 230);
        }
    }
}

} // namespace
