/*
 * Checks the server-address dialog's layout on phone and tablet profiles, its field hints, what
 * confirm and cancel do, and how the card moves for the keyboard. SetIPAlertFixture builds the
 * dialog in a shown window, loads the fonts, clears any progress overlay, and on teardown deletes
 * whatever dialog is left and drains the main queue. Tests find subviews by object name through
 * part(), drive them with fill() and tap(), and read isClosing() as the card's alpha at zero. Each
 * test shows the dialog and sets the callback before filling and tapping.
 */
#include <gtest/gtest.h>

#include <array>

#include <QAbstractAnimation>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include "Account/SetIPAlert.h"
#include "Other/Category/NexRuntimeFont.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyboardNotifications.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

using app::SetIPAlert;

// Each of x, y, width and height may differ by up to 1e-3, so fractional values such as 149.75 or
// 0.5-wide hairlines pass despite floating-point rounding; `what` names the failing rect.
void expectRect(const QRectF& actual, const QRectF& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-3) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-3) << what;
}

// A dialog made the way its owner makes it, in a key window on a screen profile.
class SetIPAlertFixture {
public:
    // window_ is declared before alert_, so members initialize in that order and the window exists
    // before the dialog is made; dismissing the overlay keeps an earlier case's HUD out of later
    // checks on ProgressOverlay::shared().
    explicit SetIPAlertFixture(const QString& profile)
        : window_(profile)
    {
        app::NexRuntimeFont::load();
        plat::ProgressOverlay::dismiss();
        alert_ = app::ZbView::make<SetIPAlert>();
    }
    ~SetIPAlertFixture()
    {
        // The dialog may already have removed itself after confirm or cancel; the QPointer then
        // gives null and the delete does nothing. Draining runs work queued by the teardown before
        // the next case starts.
        delete alert_.data();
        testenv::drainMainQueue();
    }

    template <typename T = plat::View>
    T* part(const char* name) const
    {
        // findChild searches all descendants by object name and gives null when the name is absent
        // or the type does not match.
        return alert_->findChild<T*>(QString::fromLatin1(name));
    }
    void tap(const char* button) const
    {
        auto* b = part<plat::Button>(button);
        // ASSERT_NE inside this void helper returns only from tap, not from the calling test.
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    void fill(const QString& address, const QString& workNumber, const QString& password) const
    {
        alert_->iptextfield()->setText(address);
        alert_->usernamefield()->setText(workNumber);
        alert_->paswordfield()->setText(password);
    }
    // Closing sets the card's alpha to 0 at once, before any fade ends, so this is true right
    // after the closing tap.
    bool isClosing() const { return alert_->alertview()->alpha() == 0.0; }

    testenv::ShownWindow window_;
    QPointer<SetIPAlert> alert_;
};

// card is in window coordinates, bar in card coordinates, and cancel, confirm and both lines in
// bar coordinates.
struct LayoutCase {
    const char* profile;
    QRectF card;
    qreal boxInset, boxHeight, fieldHeight;
    QRectF bar, cancel, confirm, barTopLine, barDivider;
};

TEST(SetIPAlert, LayoutOnPhoneAndTablet)
{
    // The card is centred: on the 667-high phone y = (667 − 230)/2 = 218.5, on the 1024-high
    // tablet (1024 − 275)/2 = 374.5. The bar sits at card height minus bar height (230 − 45 =
    // 185), and the 0.5-wide divider is centred on half the width (150 − 0.25 = 149.75).
    const std::vector<LayoutCase> cases = {
        {"iphone", QRectF(37.5, 218.5, 300, 230), 15, 120, 40, QRectF(0, 185, 300, 45), QRectF(0, 0, 150, 45),
         QRectF(150, 0, 150, 45), QRectF(0, 0, 300, 0.5), QRectF(149.75, 0, 0.5, 45)},
        {"ipad", QRectF(204, 374.5, 360, 275), 15, 150, 50, QRectF(0, 225, 360, 50), QRectF(0, 0, 180, 50),
         QRectF(180, 0, 180, 50), QRectF(0, 0, 360, 0.5), QRectF(179.75, 0, 0.5, 50)},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.profile);
        SetIPAlertFixture f{QString::fromLatin1(c.profile)};
        SetIPAlert* alert = f.alert_;
        alert->show();
        const QSizeF screen = plat::ScreenProfile::current().size;
        // The dialog fills the screen and hangs directly in the window, with its cover view a
        // sibling filling the window's bounds.
        EXPECT_EQ(alert->frame(), QRectF(QPointF(0, 0), screen));
        EXPECT_EQ(alert->superview(), f.window_.get());
        EXPECT_EQ(alert->coverView()->superview(), f.window_.get());
        EXPECT_EQ(alert->coverView()->frame(), f.window_->bounds());

        expectRect(alert->alertview()->frame(), c.card, "card");
        EXPECT_EQ(alert->alertview()->cornerRadius(), 10);
        EXPECT_EQ(alert->alertview()->backgroundColor().resolved(), QColor(Qt::white));

        auto* title = f.part<plat::Label>("title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), QStringLiteral("设置服务器地址"));
        EXPECT_EQ(title->textFont(), plat::Font::systemFontOfSize(15));
        EXPECT_EQ(title->textColor().resolved(), QColor(51, 51, 51));
        EXPECT_DOUBLE_EQ(title->frame().top(), 15);
        EXPECT_NEAR(title->frame().center().x(), c.card.width() / 2, 1e-9);

        plat::View* box = f.part("fieldBox");
        ASSERT_NE(box, nullptr);
        // Phone: 300 − 2·15 = 270 wide.
        const qreal boxWidth = c.card.width() - 2 * c.boxInset;
        // 15 below the title on both (H·15/667 of 667, H·15/1024 of 1024).
        expectRect(box->frame(), QRectF(c.boxInset, title->frame().bottom() + 15, boxWidth, c.boxHeight), "box");
        plat::TextField* fields[] = {alert->iptextfield(), alert->usernamefield(), alert->paswordfield()};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(fields[i]->superview(), box);
            // Three fields stacked i·fieldHeight apart exactly fill the box: 3·40 = 120 on phone,
            // 3·50 = 150 on tablet.
            expectRect(fields[i]->frame(), QRectF(0, i * c.fieldHeight, boxWidth, c.fieldHeight), "field " + std::to_string(i));
            EXPECT_EQ(fields[i]->lineEdit()->geometry().left(), 10) << "text inset by 10";
            EXPECT_EQ(fields[i]->textFont(), plat::Font::systemFontOfSize(16));
        }
        // Separators lie on the top edges of the second and third fields.
        expectRect(f.part("separator1")->frame(), QRectF(0, c.fieldHeight, boxWidth, 0.5), "separator 1");
        expectRect(f.part("separator2")->frame(), QRectF(0, 2 * c.fieldHeight, boxWidth, 0.5), "separator 2");

        expectRect(f.part("buttonBar")->frame(), c.bar, "bar");
        expectRect(f.part("cancel")->frame(), c.cancel, "cancel");
        expectRect(f.part("confirm")->frame(), c.confirm, "confirm");
        expectRect(f.part("barTopLine")->frame(), c.barTopLine, "bar top line");
        expectRect(f.part("barDivider")->frame(), c.barDivider, "bar divider");
        for (const char* name : {"cancel", "confirm"}) {
            auto* b = f.part<plat::Button>(name);
            EXPECT_EQ(b->backgroundColor().resolved(), QColor(Qt::white)) << name;
            EXPECT_EQ(b->titleColorForState(plat::ControlState::Normal).resolved(), QColor(51, 51, 51)) << name;
        }
        EXPECT_EQ(f.part<plat::Button>("cancel")->currentTitle(), QStringLiteral("取消"));
        EXPECT_EQ(f.part<plat::Button>("confirm")->currentTitle(), QStringLiteral("确定"));
    }
}

TEST(SetIPAlert, FieldsShowWhatToType)
{
    SetIPAlertFixture f{QStringLiteral("iphone")};
    const QString address = f.alert_->iptextfield()->placeholder();
    EXPECT_TRUE(address.startsWith(QStringLiteral("服务器地址,如"))) << address.toStdString();
    EXPECT_TRUE(address.contains(QStringLiteral("192.168."))) << "a private-network example";
    EXPECT_TRUE(address.contains(QChar(0xFF1A))) << "the port follows a full-width colon";
    EXPECT_EQ(f.alert_->usernamefield()->placeholder(), QStringLiteral("工号"));
    EXPECT_EQ(f.alert_->paswordfield()->placeholder(), QStringLiteral("密码"));
    EXPECT_TRUE(f.alert_->paswordfield()->isSecureTextEntry());
    EXPECT_FALSE(f.alert_->iptextfield()->isSecureTextEntry());
    EXPECT_EQ(f.alert_->iptextfield()->lineEdit()->palette().color(QPalette::PlaceholderText), QColor(180, 180, 180));
}

// Every case leaves at least one field empty; confirm must only show the Info HUD, never call back
// or start closing.
TEST(SetIPAlert, AnEmptyFieldKeepsTheDialogOpenWithItsTexts)
{
    const std::vector<std::array<QString, 3>> cases = {
        {"", "W0042", "secret"},
        {"10.0.0.5:8080", "", "secret"},
        {"10.0.0.5:8080", "W0042", ""},
        {"", "", ""},
    };
    for (const auto& texts : cases) {
        SCOPED_TRACE((texts[0] + "|" + texts[1] + "|" + texts[2]).toStdString());
        SetIPAlertFixture f{QStringLiteral("iphone")};
        int calls = 0;
        f.alert_->show();
        f.alert_->setShureipblock(f.window_.get(), [&](const QString&, const QString&, const QString&) { ++calls; });
        f.fill(texts[0], texts[1], texts[2]);
        f.tap("confirm");
        plat::ProgressOverlay* hud = plat::ProgressOverlay::shared();
        EXPECT_EQ(hud->mode(), plat::ProgressOverlay::Mode::Info);
        EXPECT_EQ(hud->text(), QStringLiteral("输入框不能为空"));
        EXPECT_EQ(calls, 0);
        EXPECT_FALSE(f.isClosing());
        // Draining first means any queued removal would already have run before the dialog's
        // attachment and texts are checked.
        testenv::drainMainQueue();
        ASSERT_TRUE(f.alert_);
        EXPECT_EQ(f.alert_->superview(), f.window_.get());
        EXPECT_EQ(f.alert_->iptextfield()->text(), texts[0]);
        EXPECT_EQ(f.alert_->usernamefield()->text(), texts[1]);
        EXPECT_EQ(f.alert_->paswordfield()->text(), texts[2]);
    }
}

// The texts go to the callback verbatim, spaces kept, exactly once, and the card is still open
// while the callback runs.
TEST(SetIPAlert, ConfirmHandsOverTheUntrimmedTextsOnceAndClosesAtOnce)
{
    SetIPAlertFixture f{QStringLiteral("iphone")};
    f.alert_->show();
    QPointer<plat::View> cover = f.alert_->coverView();
    std::vector<std::array<QString, 3>> calls;
    bool closingDuringCallback = true;
    f.alert_->setShureipblock(f.window_.get(), [&](const QString& a, const QString& w, const QString& p) {
        calls.push_back({a, w, p});
        closingDuringCallback = f.isClosing();
    });
    f.fill(QStringLiteral(" 10.0.0.5:8080 "), QStringLiteral("W0042 "), QStringLiteral(" pa ss"));
    f.tap("confirm");
    // The card is already fading here, so this tap must not call back a second time.
    f.tap("confirm"); // a second tap while the card fades
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0][0], QStringLiteral(" 10.0.0.5:8080 "));
    EXPECT_EQ(calls[0][1], QStringLiteral("W0042 "));
    EXPECT_EQ(calls[0][2], QStringLiteral(" pa ss"));
    EXPECT_FALSE(closingDuringCallback) << "the texts are handed over first";
    EXPECT_TRUE(f.isClosing()) << "closing starts before any reply could arrive";
    EXPECT_DOUBLE_EQ(cover->alpha(), 0.0);
    // waitUntil polls until both QPointers are null, meaning the dialog and its cover were
    // destroyed, not just hidden.
    EXPECT_TRUE(testenv::waitUntil([&] { return !f.alert_ && !cover; })) << "dialog and cover removed";
}

TEST(SetIPAlert, ConfirmWithoutALiveCallbackDoesNothingAndCancelCloses)
{
    // With no callback, and with one whose owner has died, confirm must neither close nor show a
    // HUD; cancel must close without calling the later live callback.
    for (const bool ownerGone : {false, true}) {
        SCOPED_TRACE(ownerGone ? "callback whose owner is gone" : "no callback");
        SetIPAlertFixture f{QStringLiteral("iphone")};
        f.alert_->show();
        int calls = 0;
        if (ownerGone) {
            // owner is destroyed at the end of this block, so the callback bound to it reads as
            // empty below.
            QObject owner;
            f.alert_->setShureipblock(&owner, [&](const QString&, const QString&, const QString&) { ++calls; });
        }
        EXPECT_FALSE(f.alert_->shureipblock());
        f.fill(QStringLiteral("10.0.0.5:8080"), QStringLiteral("W0042"), QStringLiteral("secret"));
        f.tap("confirm");
        EXPECT_FALSE(f.isClosing());
        EXPECT_FALSE(plat::ProgressOverlay::shared()->isShowing());

        // A live callback is installed only to prove cancel closes without invoking it.
        f.alert_->setShureipblock(f.window_.get(), [&](const QString&, const QString&, const QString&) { ++calls; });
        f.tap("cancel");
        EXPECT_TRUE(f.isClosing());
        EXPECT_TRUE(testenv::waitUntil([&] { return !f.alert_; }));
        EXPECT_EQ(calls, 0);
    }
}

// 568·230/667 ≈ 195.8 high, so centred y ≈ 186.1 and the margin below is also 284 − 97.9 ≈ 186.1;
// x = (320 − 256)/2 = 32.
TEST(SetIPAlert, TheCardMakesRoomForTheKeyboardAndComesBack)
{
    // 320×568: card 256 × 568·230/667; the margin below the centred card is 284 − card/2.
    SetIPAlertFixture f{QStringLiteral("iphone-se")};
    f.alert_->show();
    plat::View* card = f.alert_->alertview();
    const qreal cardHeight = 568.0 * 230 / 667;
    const qreal centred = (568 - cardHeight) / 2;
    const qreal freeBelow = 284 - cardHeight / 2;
    EXPECT_NEAR(card->frame().y(), centred, 1e-9);

    // The keyboard slides from just below the screen up to its bottom, height tall, posted through
    // the default notification center.
    const auto post = [](const QString& name, qreal height) {
        plat::KeyboardInfo info;
        info.frameBegin = QRectF(0, 568, 320, height);
        info.frameEnd = QRectF(0, 568 - height, 320, height);
        plat::NotificationCenter::defaultCenter().post(name, info.toUserInfo());
    };
    // A 216 keyboard gives y = 568 − 216 − 195.8 − 20 ≈ 136.2. A keyboard exactly as tall as the
    // margin touches the card's bottom and the card stays, so the 20 gap is not part of the
    // threshold.
    const std::vector<std::pair<qreal, qreal>> cases = {
        {216, 568 - 216 - cardHeight - 20}, // covers the card: 20 above the keyboard
        {253, 568 - 253 - cardHeight - 20},
        {150, centred}, // leaves it free: stays centred
        {freeBelow, centred}, // exactly the margin: not more, stays centred
    };
    for (const auto& [keyboard, y] : cases) {
        SCOPED_TRACE(keyboard);
        post(plat::kKeyboardWillShowNotification, keyboard);
        EXPECT_NEAR(card->frame().x(), 32, 1e-9);
        EXPECT_NEAR(card->frame().y(), y, 1e-9);
        // When the move animates it lasts 200 ms; pausing and jumping to its end makes the
        // presentation frame reach the target without waiting.
        if (QAbstractAnimation* move = card->animationForKey(plat::AnimatedProperty::Frame)) {
            EXPECT_EQ(move->duration(), 200);
            move->pause();
            move->setCurrentTime(200);
        }
        EXPECT_NEAR(card->presentationFrame().y(), y, 1e-9);

        // Hiding sets the model frame back to the centre immediately; only the drawn position
        // animates.
        post(plat::kKeyboardWillHideNotification, keyboard);
        EXPECT_NEAR(card->frame().x(), 32, 1e-9);
        EXPECT_NEAR(card->frame().y(), centred, 1e-9) << "back in the centre";
    }
    // Once no frame animation is left, the drawn position must have settled in the centre.
    ASSERT_TRUE(testenv::waitUntil([&] { return card->animationForKey(plat::AnimatedProperty::Frame) == nullptr; }));
    EXPECT_NEAR(card->presentationFrame().y(), centred, 1e-9);
}

} // namespace
