// The function menu: its row of buttons on each profile, the icons of the switches and the torch,
// the torch source, and closing by the cover.

#include <gtest/gtest.h>

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "Account/UserDatas.h"
#include "Capture/FounctionMenusView.h"
#include "platform/core/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

using app::FounctionMenusView;
using namespace std::chrono_literals;

// True only when the Normal-state background is the bundle image with that name, which is how the
// tests read an icon.
bool shows(const plat::Button* button, const char* image)
{
    return button->backgroundImageForState(plat::ControlState::Normal) == plat::Bundle::imageNamed(QString::fromLatin1(image));
}

// A menu on a profile, with the account's switches as given, in a key window.
class MenuFixture {
public:
    // The archive is removed and the shared user data unloaded before the switches are set, so the
    // menu sees only these values and nothing saved by an earlier test. The menu is built after
    // the switches are set.
    explicit MenuFixture(const QString& profile, bool crop = true, bool enhance = true)
        : window_(profile)
    {
        QFile::remove(app::UserDatas::archivePath());
        app::UserDatas::unloadShared();
        app::UserDatas::sharedMemory()->setCropImgeAuto(crop);
        app::UserDatas::sharedMemory()->setImageBlackAuto(enhance);
        menu = new FounctionMenusView();
    }
    // delete through data() is harmless even if the menu has already removed itself, since the
    // QPointer is then null. Draining the main queue lets deferred work finish before the shared
    // data is unloaded.
    ~MenuFixture()
    {
        delete menu.data();
        testenv::drainMainQueue();
        app::UserDatas::unloadShared();
    }
    // Clicks the widget's centre in its own coordinates.
    void tap(QWidget* widget) const { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

    // Built from the profile before the menu is created, so the menu lays out for that screen.
    testenv::ShownWindow window_;
    // Turns null once the menu deletes itself, which the closing tests wait for.
    QPointer<FounctionMenusView> menu;
};

TEST(FounctionMenusView, ButtonRowOnEachProfile)
{
    struct Case {
        const char* profile;
        qreal side;
        // Left edges, in the order history, album, torch, auto-crop, auto-enhance (no torch: -1).
        std::array<qreal, 5> left;
    };
    // The iphone row, traced: (375 − 40) / 2 = 167.5 for the torch, and a step of 40 + 30 = 70
    // gives 27.5, 97.5, 237.5 and 307.5. On the ipad, the album's left edge is 384 − 50 − 22.5 =
    // 311.5 and the step is 95. The crop button takes the very next step, 406.5, with no gap where
    // the torch would be.
    const std::vector<Case> cases = {
        // 375 wide: the torch centred at 167.5, 40-point buttons 30 apart.
        {"iphone", 40, {27.5, 97.5, 167.5, 237.5, 307.5}},
        // 414 wide: s = 1.104, 44.16-point buttons 33.12 apart.
        {"iphone-plus",
         40 * 414 / 375.0,
         {(414 - 44.16) / 2 - 2 * (33.12 + 44.16), (414 - 44.16) / 2 - (33.12 + 44.16), (414 - 44.16) / 2,
          (414 - 44.16) / 2 + (33.12 + 44.16), (414 - 44.16) / 2 + 2 * (33.12 + 44.16)}},
        // 768 wide: the album's centre 50 left of the middle, 45-point buttons 50 apart, no torch.
        {"ipad", 45, {216.5, 311.5, -1, 406.5, 501.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        MenuFixture f{QString::fromLatin1(c.profile)};
        const QSizeF screen = plat::ScreenProfile::current().size;
        EXPECT_EQ(f.menu->frame(), QRectF(QPointF(0, 0), screen));
        EXPECT_EQ(f.menu->coverView()->frame(), QRectF(QPointF(0, 0), screen));
        EXPECT_EQ(f.menu->coverView()->alpha(), 0.5);
        // Before ShowView the 170-high sheet sits just under the bottom edge.
        EXPECT_EQ(f.menu->backView()->frame(), QRectF(0, screen.height(), screen.width(), 170)) << "below the screen";
        EXPECT_EQ(f.menu->backView()->backgroundColor().resolved(), QColor(40, 60, 70));

        const plat::Button* buttons[] = {f.menu->historyorderbtn(), f.menu->xiangcebtn(), f.menu->flashbtn(),
                                         f.menu->autocropbtn(), f.menu->autoimgehandbtn()};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            // A negative entry means the profile has no such button.
            if (c.left[i] < 0) {
                EXPECT_EQ(buttons[i], nullptr);
                continue;
            }
            ASSERT_NE(buttons[i], nullptr);
            const QRectF frame = buttons[i]->frame();
            EXPECT_NEAR(frame.left(), c.left[i], 1e-9);
            EXPECT_NEAR(frame.width(), c.side, 1e-9);
            EXPECT_NEAR(frame.height(), c.side, 1e-9);
            // 85 is half the 170 sheet, so every button is vertically centred on it.
            EXPECT_NEAR(frame.center().y(), 85, 1e-9) << "centred on the sheet";
        }
        // The sheet's shown frame holds right after the call; the event loop only lets the motion
        // play out before the screenshot.
        f.menu->ShowView(true);
        EXPECT_EQ(f.menu->superview(), f.window_.get());
        EXPECT_EQ(f.menu->backView()->frame(), QRectF(0, screen.height() - 170, screen.width(), 170));
        testenv::runEventLoop(400ms);
        testenv::saveScreenshot(f.window_.get(), QStringLiteral("menu-") + QString::fromLatin1(c.profile));
    }
}

TEST(FounctionMenusView, IconsShowTheSwitchesAndTheTorch)
{
    struct Case {
        bool crop, enhance, torch;
        const char *cropIcon, *enhanceIcon, *torchIcon;
    };
    const std::vector<Case> cases = {
        {true, true, true, "cropon", "handimgon", "flighton"},
        {false, true, false, "cropoff", "handimgon", "flightoff"},
        {true, false, false, "cropon", "handimgoff", "flightoff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cropIcon + std::string(" ") + c.enhanceIcon + " " + c.torchIcon);
        MenuFixture f(QStringLiteral("iphone"), c.crop, c.enhance);
        // ShowView's flag alone picks flighton or flightoff in these cases.
        f.menu->ShowView(c.torch);
        EXPECT_TRUE(shows(f.menu->autocropbtn(), c.cropIcon));
        EXPECT_TRUE(shows(f.menu->autoimgehandbtn(), c.enhanceIcon));
        EXPECT_TRUE(shows(f.menu->flashbtn(), c.torchIcon));
        EXPECT_TRUE(shows(f.menu->xiangcebtn(), "xiangceicon"));
        EXPECT_TRUE(shows(f.menu->historyorderbtn(), "historyicon"));
    }
}

TEST(FounctionMenusView, TorchButtonFollowsTheTorchItAsks)
{
    struct Case {
        const char* name;
        bool hasSource, hasTorch, litAfterTap;
        int taps; // flashTapped signals
        const char* icon; // after the tap
    };
    const std::vector<Case> cases = {
        {"no source", false, false, false, 0, "flightoff"},
        {"no torch", true, false, false, 0, "flightoff"},
        {"lit by the tap", true, true, true, 1, "flighton"},
        {"the torch refused to light", true, true, false, 1, "flightoff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuFixture f(QStringLiteral("iphone"));
        QObject owner;
        bool lit = false;
        // The source's two functions answer whether a torch exists and whether it is lit; both
        // read c and lit by reference.
        if (c.hasSource)
            f.menu->setTorchSource(&owner, {[&] { return c.hasTorch; }, [&] { return lit; }});
        // The handler changes lit when flashTapped is emitted, so an icon that follows lit shows
        // the state after the tap. Without a source or without a torch, no signal is expected and
        // the icon stays off.
        QObject::connect(f.menu, &FounctionMenusView::flashTapped, &owner, [&] { lit = c.litAfterTap; });
        QSignalSpy taps(f.menu, &FounctionMenusView::flashTapped);
        f.menu->ShowView(false);
        // Gives the sheet time to come up before it is tapped.
        testenv::runEventLoop(350ms);
        f.tap(f.menu->flashbtn());
        EXPECT_EQ(taps.size(), c.taps);
        EXPECT_TRUE(shows(f.menu->flashbtn(), c.icon));
    }
}

TEST(FounctionMenusView, EachButtonReportsItsTapUntilClosing)
{
    MenuFixture f(QStringLiteral("iphone"));
    QSignalSpy album(f.menu, &FounctionMenusView::albumTapped);
    QSignalSpy crop(f.menu, &FounctionMenusView::autoCropTapped);
    QSignalSpy enhance(f.menu, &FounctionMenusView::autoEnhanceTapped);
    QSignalSpy history(f.menu, &FounctionMenusView::historyTapped);
    f.menu->ShowView(false);
    testenv::runEventLoop(350ms);
    f.tap(f.menu->xiangcebtn());
    f.tap(f.menu->autocropbtn());
    f.tap(f.menu->autoimgehandbtn());
    f.tap(f.menu->historyorderbtn());
    EXPECT_EQ(album.size() + crop.size() + enhance.size() + history.size(), 4);
    EXPECT_EQ(album.size(), 1);
    EXPECT_EQ(history.size(), 1);
    // After close, taps are ignored, and the menu deletes itself once the sheet is down, which
    // nulls the QPointer.
    f.menu->close();
    f.tap(f.menu->historyorderbtn());
    EXPECT_EQ(history.size(), 1) << "a tap while closing does nothing";
    EXPECT_TRUE(testenv::waitUntil([&] { return !f.menu; })) << "removed once the sheet is down";
}

TEST(FounctionMenusView, ATapOnTheCoverClosesWithoutAnAction)
{
    MenuFixture f(QStringLiteral("iphone"));
    QSignalSpy album(f.menu, &FounctionMenusView::albumTapped);
    QSignalSpy history(f.menu, &FounctionMenusView::historyTapped);
    f.menu->ShowView(false);
    testenv::runEventLoop(350ms);
    // On the 667-high iphone the sheet starts at 497, so (180, 200) lands on the cover above it.
    QTest::mouseClick(f.menu->coverView(), Qt::LeftButton, {}, QPoint(180, 200));
    EXPECT_TRUE(f.menu->isClosing());
    const QSizeF screen = plat::ScreenProfile::current().size;
    // The sheet is already back below the screen right after the click.
    EXPECT_EQ(f.menu->backView()->frame(), QRectF(0, screen.height(), screen.width(), 170));
    EXPECT_TRUE(testenv::waitUntil([&] { return !f.menu; }));
    EXPECT_TRUE(f.window_->findChildren<FounctionMenusView*>().isEmpty());
    EXPECT_EQ(album.size() + history.size(), 0);
}

} // namespace
