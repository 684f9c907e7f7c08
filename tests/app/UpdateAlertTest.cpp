/*
 * Exercises the update dialog as a widget: how it splits release notes into rows, which download
 * links it will open, how forced and optional dialogs close, where it sits in the view tree, and
 * how its card is laid out on phone and tablet screen profiles. Each test builds an
 * UpdateAlertFixture, which gives a key window with a root screen, records every URL the dialog
 * asks to open instead of opening it, and creates the dialog. The test then calls show and
 * inspects parts found by object name or through accessors. Closing is animated, so tests wait on
 * the dialog's presentation state or on its QPointer going null.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "Account/LoginViewController.h"
#include "Base/UpdateAlert.h"
#include "Other/Category/NexRuntimeFont.h"
#include "platform/system/UrlOpener.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PopupCard.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

using app::UpdateAlert;

// Each edge is compared to within 1e-3 because frames come from scaled fractions such as
// W·300/375, which need not be exact in floating point; what names the frame in the failure
// message.
void expectRect(const QRectF& actual, const QRectF& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3) << what;
    EXPECT_NEAR(actual.width(), expected.width(), 1e-3) << what;
    EXPECT_NEAR(actual.height(), expected.height(), 1e-3) << what;
}

// A key window on a screen profile with a root screen, the links the dialog asked to open, and the
// dialog made the way the update check makes it.
class UpdateAlertFixture {
public:
    // The window is built from the profile in the initializer, so a key window already exists when
    // the body sets its root; root defaults to a plain controller.
    explicit UpdateAlertFixture(const QString& profile, plat::ViewController* root = new plat::ViewController())
        : window_(profile)
    {
        app::NexRuntimeFont::load();
        plat::ProgressOverlay::dismiss();
        window_->setRootViewController(root);
        // Every link the dialog opens is appended to opened_ and not opened; returning true
        // reports the open as successful.
        plat::UrlOpener::setHandler(&opener_, [this](const QUrl& url) {
            opened_.append(url);
            return true;
        });
        alert_ = new UpdateAlert();
    }
    ~UpdateAlertFixture()
    {
        // alert_ is a QPointer, so if closing already destroyed the dialog this deletes null and
        // does nothing; draining the main queue then runs any queued work before the window is
        // destroyed.
        delete alert_.data();
        testenv::drainMainQueue();
    }

    template <typename T = plat::View>
    T* part(const char* name) const
    {
        // Searches all descendants of the dialog by object name, so parts inside the card are
        // found too; gives null when no part has that name.
        return alert_->findChild<T*>(QString::fromLatin1(name));
    }
    void tap(const char* button) const
    {
        auto* b = part<plat::Button>(button);
        // A failing ASSERT here returns from tap only, and the calling test carries on.
        ASSERT_NE(b, nullptr) << button;
        // Clicks at the centre of the button's own rect, in its own coordinates.
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }
    QStringList rows() const
    {
        QStringList texts;
        // Only labels named noteRow inside the notes area count, taken in the order findChildren
        // returns them.
        for (plat::Label* row : alert_->centerview()->findChildren<plat::Label*>(QStringLiteral("noteRow")))
            texts.append(row->text());
        return texts;
    }
    // Until the cover and the card are drawn as they end up when shown.
    bool waitUntilShown() const
    {
        return testenv::waitUntil([this] {
            // Shown means the cover has reached its final alpha and the card its full scale, with
            // no scale animation still running.
            return alert_->coverView()->presentationAlpha() == plat::PopupCard::kCoverAlpha &&
                alert_->alertview()->presentationScale() == 1.0 &&
                !alert_->alertview()->animationForKey(plat::AnimatedProperty::Scale);
        });
    }
    // Until closing has removed and released the dialog.
    bool waitUntilGone() const
    {
        return testenv::waitUntil([this] { return alert_.isNull(); });
    }

    testenv::ShownWindow window_;
    QObject opener_;
    // Every URL handed to the opener, in call order.
    QList<QUrl> opened_;
    // Goes null once the dialog is deleted, which is how waitUntilGone detects that closing has
    // finished.
    QPointer<UpdateAlert> alert_;
};

TEST(UpdateAlert, NotesAreSplitAtFullWidthSemicolonsIntoAtMostFiveRows)
{
    struct Case {
        const char* name;
        std::optional<QString> note;
        QStringList rows;
    };
    // Only the full-width semicolon splits, and pieces past the fifth are dropped. Empty pieces
    // stay as empty rows: "a；；b；" gives a, empty, b, empty. An empty text gives one empty row, and
    // no note gives none.
    const std::vector<Case> cases = {
        {"three items", QStringLiteral("修复问题；提升速度；新增历史"), {"修复问题", "提升速度", "新增历史"}},
        {"six items", QStringLiteral("1；2；3；4；5；6"), {"1", "2", "3", "4", "5"}},
        {"empty pieces", QStringLiteral("a；；b；"), {"a", "", "b", ""}},
        {"an empty text", QString(), {""}},
        {"half-width semicolons", QStringLiteral("a;b"), {"a;b"}},
        {"no notes", std::nullopt, {}},
        {"markup stays text", QStringLiteral("<b>粗体</b>"), {"<b>粗体</b>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a new fixture, so rows from one show cannot carry into the next.
        UpdateAlertFixture f{QStringLiteral("iphone")};
        f.alert_->show(QStringLiteral("2.0"), c.note, QStringLiteral("https://dl.example.org/app"), false);
        EXPECT_EQ(f.rows(), c.rows);
        const auto labels = f.alert_->centerview()->findChildren<plat::Label*>(QStringLiteral("noteRow"));
        for (int i = 0; i < labels.size(); ++i) {
            // On the phone profile the card is 300 wide and the notes area is inset 15 on each
            // side, so each row is 300 − 2·15 = 270 wide and 25 high, stacked down from y 0.
            expectRect(labels[i]->frame(), QRectF(0, i * 25, 270, 25), "row " + std::to_string(i));
            EXPECT_EQ(labels[i]->numberOfLines(), 0);
        }
    }
}

TEST(UpdateAlert, OnlyHttpAndHttpsLinksWithAHostCanBeOpened)
{
    // Scheme and host come back lower-cased and surrounding spaces are trimmed. Anything that is
    // not http or https, has no host, lacks a scheme or has a space in the host gives no URL.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"http://dl.example.org/app.pkg", "http://dl.example.org/app.pkg"},
        {"https://dl.example.org/app?v=2&x=1", "https://dl.example.org/app?v=2&x=1"},
        {"HTTPS://Dl.Example.org/", "https://dl.example.org/"},
        {"  https://dl.example.org/a  ", "https://dl.example.org/a"},
        {"http://127.0.0.1:8080/", "http://127.0.0.1:8080/"},
        {"javascript:alert(1)", nullptr},
        {"file:///etc/passwd", nullptr},
        {"ftp://dl.example.org/app", nullptr},
        {"itms-services://?action=download-manifest&url=https://x", nullptr},
        {"mailto:admin@example.org", nullptr},
        {"http://", nullptr},
        {"https:///no-host", nullptr},
        {"//dl.example.org/app", nullptr},
        {"dl.example.org/app", nullptr},
        {"http://exa mple.org/", nullptr},
        {"", nullptr},
    };
    for (const auto& [link, expected] : cases) {
        SCOPED_TRACE(link);
        const std::optional<QUrl> url = UpdateAlert::openableLink(QString::fromUtf8(link));
        if (expected) {
            ASSERT_TRUE(url);
            EXPECT_EQ(url->toString(), QString::fromUtf8(expected));
        } else {
            EXPECT_FALSE(url) << url->toString().toStdString();
        }
    }
}

TEST(UpdateAlert, ForcedAndOptionalDialogs)
{
    struct Case {
        const char* name;
        bool must;
        const char* tapped;
        bool opens;
    };
    // No forced case taps close, because a forced dialog hides its close button.
    const std::vector<Case> cases = {
        {"optional, update", false, "updateButton", true},
        {"optional, close", false, "deletebtn", false},
        {"forced, update", true, "updateButton", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateAlertFixture f{QStringLiteral("iphone")};
        const QString link = QStringLiteral("https://dl.example.org/app");
        f.alert_->show(QStringLiteral("2.0"), QStringLiteral("a"), link, c.must);
        ASSERT_TRUE(f.waitUntilShown());
        EXPECT_EQ(f.alert_->deletebtn()->isHidden(), c.must) << "no way out of a forced update but updating";
        EXPECT_EQ(f.alert_->mustlab()->isHidden(), !c.must);
        EXPECT_EQ(f.alert_->deletebtn()->alpha(), 1.0);
        EXPECT_EQ(f.alert_->ipaurl(), link);

        // Tapping starts closing at once: the alphas of the card, the close button and the cover
        // are already 0 before the animation ends, and the update button opens the link at this
        // moment.
        f.tap(c.tapped);
        EXPECT_EQ(f.alert_->alertview()->alpha(), 0.0) << "closing";
        EXPECT_EQ(f.alert_->deletebtn()->alpha(), 0.0);
        EXPECT_EQ(f.alert_->coverView()->alpha(), 0.0);
        EXPECT_EQ(f.opened_, c.opens ? QList<QUrl>{QUrl(link)} : QList<QUrl>{});
        // This second tap lands while the dialog is still closing.
        f.tap(c.tapped);
        EXPECT_EQ(f.opened_.size(), c.opens ? 1 : 0) << "a second tap while closing does nothing";
        // Captured before waiting, because once alert_ is null the cover can no longer be reached
        // through the dialog.
        QPointer<plat::View> cover = f.alert_->coverView();
        ASSERT_TRUE(f.waitUntilGone());
        EXPECT_TRUE(cover.isNull()) << "the cover goes with the dialog";
    }
}

TEST(UpdateAlert, ARefusedOrMissingLinkClosesTheDialogAndOpensNothing)
{
    // Covers a script scheme, a file URL, an http link with no host and no link at all. None
    // passes openableLink, yet the update tap still closes even a forced dialog.
    for (const std::optional<QString>& link :
         {std::optional<QString>(QStringLiteral("javascript:alert(1)")), std::optional<QString>(QStringLiteral("file:///tmp/x")),
          std::optional<QString>(QStringLiteral("http://")), std::optional<QString>()}) {
        SCOPED_TRACE(link.value_or(QStringLiteral("(none)")).toStdString());
        UpdateAlertFixture f{QStringLiteral("iphone")};
        f.alert_->show(QStringLiteral("2.0"), QStringLiteral("a"), link, true);
        f.tap("updateButton");
        EXPECT_TRUE(f.opened_.isEmpty());
        EXPECT_TRUE(f.waitUntilGone());
    }
}

TEST(UpdateAlert, GoesOverTheRootScreenAndAboveItsCover)
{
    UpdateAlertFixture f{QStringLiteral("iphone")};
    plat::View* rootView = f.window_->rootViewController()->view();
    // With no dialog shown, topView is the view of the key window's root view controller.
    EXPECT_EQ(UpdateAlert::topView(), rootView);
    f.alert_->show(QStringLiteral("2.0"), QStringLiteral("a"), QStringLiteral("https://dl.example.org/"), false);
    EXPECT_EQ(f.alert_->superview(), rootView);
    EXPECT_EQ(f.alert_->coverView()->superview(), rootView);
    // The cover spans the whole root view and is inserted below the dialog among its subviews.
    EXPECT_EQ(f.alert_->coverView()->frame(), rootView->bounds());
    const QList<QWidget*> stack = rootView->subviews();
    EXPECT_LT(stack.indexOf(f.alert_->coverView()), stack.indexOf(f.alert_.data())) << "the cover lies beneath";
    EXPECT_EQ(f.alert_->coverView()->alpha(), plat::PopupCard::kCoverAlpha);
    EXPECT_EQ(f.alert_->versionlab()->text(), QStringLiteral("2.0"));

    // The screen beneath takes no touches while the dialog shows.
    ASSERT_TRUE(f.waitUntilShown());
    // After the show animation, the window finds the dialog at a corner point, so taps there reach
    // the dialog and not the screen below.
    EXPECT_EQ(f.window_->childAt(QPoint(5, 5)), f.alert_.data());
}

TEST(UpdateAlert, WithoutAKeyWindowNothingShowsAndTheDialogGoes)
{
    // This test needs no key window at all, so it makes no fixture.
    ASSERT_EQ(plat::Window::keyWindow(), nullptr);
    QPointer<UpdateAlert> alert = new UpdateAlert();
    alert->show(QStringLiteral("2.0"), QStringLiteral("a"), QStringLiteral("https://dl.example.org/"), false);
    // show finds no top view and the dialog is destroyed, so the guarded pointer goes null.
    EXPECT_TRUE(testenv::waitUntil([&] { return alert.isNull(); }));
}

// One screen profile's size and the frames the dialog must give on it: card and close are in
// dialog coordinates, while corner and button are in card coordinates.
struct LayoutCase {
    const char* profile;
    qreal W, H;
    QRectF card, corner, close, button;
    qreal inset; // of the caption and the notes area
    qreal h1; // H/667: the unit of the offsets without a device rule
};

TEST(UpdateAlert, LayoutOnPhoneAndTabletWithScreenshots)
{
    // Phone: a 300 by 330 card centred on 375 by 667 gives x = (375 − 300)/2 = 37.5 and y = (667 −
    // 330)/2 = 168.5. The close button's bottom-right corner sits on the card's top-right corner,
    // giving 337.5 − 40 = 297.5 and 168.5 − 40 = 128.5. The button is centred at (300 − 200)/2 =
    // 50 and placed 330 − 15 − 45 = 270 down. Tablet: the card is at 224 and 332, close at 544 −
    // 50 = 494 and 332 − 50 = 282, and the button at 60 and 300; the inset is 768·15/375 = 30.72
    // and h1 is about 1.535.
    const std::vector<LayoutCase> cases = {
        // Card W·300/375 by W·330/375; corner H·50/667; close W·40/375; button W·200/375 by H·45/667,
        // H·15/667 above the card's bottom.
        {"iphone", 375, 667, QRectF(37.5, 168.5, 300, 330), QRectF(250, 0, 50, 50), QRectF(297.5, 128.5, 40, 40),
         QRectF(50, 270, 200, 45), 15, 1},
        // Card W·320/768 by W·360/768; corner H·50/1024; close W·50/768; button W·200/768 by
        // H·45/1024, H·15/1024 above the card's bottom.
        {"ipad", 768, 1024, QRectF(224, 332, 320, 360), QRectF(270, 0, 50, 50), QRectF(494, 282, 50, 50),
         QRectF(60, 300, 200, 45), 768.0 * 15 / 375, 1024.0 / 667},
    };
    for (const LayoutCase& c : cases) {
        for (const bool must : {false, true}) {
            const std::string name = std::string(c.profile) + (must ? "-forced" : "-optional");
            SCOPED_TRACE(name);
            // The sign-in controller as root gives the screenshot a real screen beneath the
            // dialog. Both the forced and the optional dialog are checked on each profile.
            UpdateAlertFixture f{QString::fromLatin1(c.profile), new app::LoginViewController()};
            UpdateAlert* alert = f.alert_;
            // The note has six pieces, so only five rows should appear.
            alert->show(QStringLiteral("V2.3.0"),
                        QStringLiteral("扫描更清晰；上传更稳定；新增上传记录查看，可按工单查看已上传的文件与上传人；修复已知问题"
                                       "；优化界面；不显示的第六条"),
                        QStringLiteral("https://dl.example.org/app"), must);
            ASSERT_TRUE(f.waitUntilShown());
            // The screenshot is saved after the show animation, so the image holds the final
            // layout.
            testenv::saveScreenshot(f.window_.get(), QStringLiteral("update-alert-%1").arg(QString::fromStdString(name)));

            EXPECT_EQ(alert->frame(), QRectF(0, 0, c.W, c.H));
            expectRect(alert->alertview()->frame(), c.card, "card");
            EXPECT_EQ(alert->alertview()->cornerRadius(), 10);
            EXPECT_TRUE(alert->alertview()->clipsToBounds());
            EXPECT_EQ(alert->alertview()->backgroundColor().resolved(), QColor(Qt::white));

            auto* corner = f.part<plat::ImageView>("cornerPicture");
            ASSERT_NE(corner, nullptr);
            EXPECT_EQ(corner->superview(), alert->alertview());
            expectRect(corner->frame(), c.corner, "corner picture");
            EXPECT_FALSE(corner->image().isNull());

            plat::Button* close = alert->deletebtn();
            EXPECT_EQ(close->superview(), alert) << "outside the clipping card";
            expectRect(close->frame(), c.close, "close button");
            EXPECT_DOUBLE_EQ(close->frame().right(), c.card.right());
            EXPECT_DOUBLE_EQ(close->frame().bottom(), c.card.top());
            EXPECT_FALSE(close->currentImage().isNull());

            const qreal h1 = c.h1;
            auto* title = f.part<plat::Label>("title");
            EXPECT_EQ(title->text(), QStringLiteral("发现新版本"));
            EXPECT_EQ(title->textFont(), plat::Font::boldSystemFontOfSize(16));
            EXPECT_EQ(title->textColor().resolved(), QColor(51, 51, 51));
            // Title, version, caption, notes area and warning are stacked down the card with gaps
            // of 15, 10, 30 and 4 units of h1. The caption and notes area are inset; the other
            // parts are centred.
            EXPECT_NEAR(title->frame().top(), 15 * h1, 1e-9);
            EXPECT_NEAR(title->frame().center().x(), c.card.width() / 2, 1e-9);

            plat::Label* version = alert->versionlab();
            EXPECT_EQ(version->text(), QStringLiteral("V2.3.0"));
            EXPECT_EQ(version->textFont(), plat::Font::systemFontOfSize(14));
            EXPECT_EQ(version->textColor().resolved(), QColor(102, 102, 102));
            EXPECT_NEAR(version->frame().top(), title->frame().bottom() + 10 * h1, 1e-9);
            EXPECT_NEAR(version->frame().center().x(), c.card.width() / 2, 1e-9);
            EXPECT_GT(version->frame().height(), 0);

            auto* caption = f.part<plat::Label>("caption");
            EXPECT_EQ(caption->text(), QStringLiteral("新版本特性："));
            EXPECT_EQ(caption->textFont(), plat::Font::systemFontOfSize(14));
            EXPECT_NEAR(caption->frame().top(), version->frame().bottom() + 30 * h1, 1e-9);
            EXPECT_NEAR(caption->frame().left(), c.inset, 1e-9);

            expectRect(alert->centerview()->frame(),
                       QRectF(c.inset, caption->frame().bottom() + 4 * h1, c.card.width() - 2 * c.inset, 130 * h1), "notes area");
            EXPECT_EQ(f.rows().size(), 5);
            const auto rows = alert->centerview()->findChildren<plat::Label*>(QStringLiteral("noteRow"));
            for (int i = 0; i < rows.size(); ++i) {
                expectRect(rows[i]->frame(), QRectF(0, i * 25 * h1, c.card.width() - 2 * c.inset, 25 * h1), "row");
                EXPECT_EQ(rows[i]->textFont(), plat::Font::systemFontOfSize(14));
                EXPECT_EQ(rows[i]->textColor().resolved(), QColor(102, 102, 102));
            }

            plat::Label* warning = alert->mustlab();
            EXPECT_EQ(warning->text(), QStringLiteral("本次更新涉及重要内容，需更新后使用"));
            EXPECT_EQ(warning->textColor().resolved(), QColor(244, 88, 91));
            EXPECT_EQ(warning->textFont(), plat::Font::systemFontOfSize(14));
            // The warning starts exactly where the notes area ends, whether it is hidden or not.
            EXPECT_NEAR(warning->frame().top(), alert->centerview()->frame().bottom(), 1e-9);
            EXPECT_NEAR(warning->frame().center().x(), c.card.width() / 2, 1e-9);

            auto* update = f.part<plat::Button>("updateButton");
            expectRect(update->frame(), c.button, "update button");
            EXPECT_EQ(update->currentTitle(), QStringLiteral("立即更新"));
            EXPECT_EQ(update->titleColorForState(plat::ControlState::Normal).resolved(), QColor(Qt::white));
            EXPECT_EQ(update->titleFont(), plat::Font::systemFontOfSize(16));
            EXPECT_EQ(update->backgroundColor().resolved(), QColor(50, 165, 254));
            EXPECT_EQ(update->cornerRadius(), 5);
        }
    }
}

TEST(UpdateAlert, AMissingVersionNameLeavesItsLineEmpty)
{
    UpdateAlertFixture f{QStringLiteral("iphone")};
    // All three inputs are absent: there is no version text, no row and no link.
    f.alert_->show(std::nullopt, std::nullopt, std::nullopt, false);
    EXPECT_TRUE(f.alert_->versionlab()->text().isEmpty());
    EXPECT_TRUE(f.rows().isEmpty());
    EXPECT_FALSE(f.alert_->ipaurl());
    auto* title = f.part<plat::Label>("title");
    auto* caption = f.part<plat::Label>("caption");
    // On the phone h1 is 1, so the caption sits exactly 10 + 30 below the title: the empty version
    // label contributes no height.
    EXPECT_NEAR(caption->frame().top(), title->frame().bottom() + 10 + 30, 1e-9) << "an empty line takes no room";
}

} // namespace
