/*
 * Tests of the HlUDIDTools helpers: the uppercase MD5 text of a string, the size-capped JPEG
 * encoding of a picture, reading a text field of a JSON row, finding the topmost screen, and
 * showing a one-button warning alert. The encoding tests first inject a scripted encoder to check
 * which qualities are asked for and which encoding comes back, then use the real codec on
 * generated pictures. The screen and alert tests build navigation stacks in a shown window through
 * NavigationFixture and check what currentViewController returns after each push, presentation or
 * dismissal.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <QJsonArray>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include "Base/VdNavigationController.h"
#include "NavigationFixture.h"
#include "Tools/HlUDIDTools.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/AlertCard.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

using app::HlUDIDTools;

// --- md532BitUpper ------------------------------------------------------------------------------

TEST(HlUDIDTools, Md5IsTheDigestOfTheUtf8BytesIn32UpperCaseHexDigits)
{
    // A null QString and an empty one give the same digest, so both are hashed as zero bytes; the
    // Chinese cases check that the text is hashed as UTF-8 bytes.
    const std::vector<std::pair<QString, QString>> cases = {
        {QString(), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E")},
        {QStringLiteral(""), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E")},
        {QStringLiteral("123456"), QStringLiteral("E10ADC3949BA59ABBE56E057F20F883E")},
        {QStringLiteral("The quick brown fox jumps over the lazy dog"), QStringLiteral("9E107D9D372BB6826BD81D3542A419D6")},
        {QStringLiteral("中文"), QStringLiteral("A7BAC2239FCDCB3A067903D8077C4A07")},
        {QStringLiteral("密码Pass123"), QStringLiteral("6E5BD7A0E9441BF354B3008563225393")},
    };
    // Checks the form apart from the value: exactly 32 digits, uppercase only.
    const QRegularExpression shape(QStringLiteral("^[0-9A-F]{32}$"));
    for (const auto& [text, digest] : cases) {
        SCOPED_TRACE(text.toStdString());
        const QString result = HlUDIDTools::md532BitUpper(text);
        EXPECT_EQ(result, digest);
        EXPECT_TRUE(shape.match(result).hasMatch());
    }
}

// --- compressOriginalImage ----------------------------------------------------------------------

// An encoder that gives, for each quality (in tenths), data of a scripted size, filled with the
// tenths so that the test sees which encoding came back; it writes down the qualities asked for.
struct ScriptedEncoder {
    // Keyed by tenths so that qualities such as 0.8 reached by stepping find their entry despite
    // floating-point error.
    std::map<int, qsizetype> sizes; // tenths of quality -> bytes
    std::vector<int> asked;

    HlUDIDTools::ImageEncoder encoder()
    {
        return [this](const QImage&, double quality) {
            // lround maps a quality like 0.7999 to 7; a quality without a scripted size gives
            // empty data.
            const int tenths = int(std::lround(quality * 10));
            asked.push_back(tenths);
            const auto it = sizes.find(tenths);
            // Every byte equals the tenths, so data.front() tells which encoding was returned.
            return it == sizes.end() ? QByteArray() : QByteArray(it->second, char(tenths));
        };
    }
};

struct CapCase {
    const char* name;
    double limit;
    std::map<int, qsizetype> sizes;
    std::vector<int> expectedQualities; // in tenths, in the order asked
};

TEST(HlUDIDTools, TheSizeCapLowersTheQualityUntilTheDataFitsOrStopsShrinking)
{
    // In "exactly at the limit at 0.5", 800000 bytes equal 800 times 1000 and count as fitting;
    // with limit 0.5, 600 bytes exceed 500 and 500 fit.
    const std::vector<CapCase> cases = {
        {"fits at 1.0", 800, {{10, 500000}}, {10}},
        {"exactly at the limit at 1.0", 800, {{10, 800000}}, {10}},
        {"one byte over, then fits at 0.8", 800, {{10, 800001}, {8, 700000}}, {10, 8}},
        // 810,000 bytes are 810 kilobytes of 1000 bytes (but under 800 of 1024).
        {"kilobytes of 1000 bytes", 800, {{10, 810000}, {8, 700000}}, {10, 8}},
        {"exactly at the limit at 0.5",
         800,
         {{10, 2000000}, {8, 1500000}, {7, 1200000}, {6, 1000000}, {5, 800000}, {4, 1}},
         {10, 8, 7, 6, 5}},
        {"never fits",
         800,
         {{10, 9000000},
          {8, 8000000},
          {7, 7000000},
          {6, 6000000},
          {5, 5000000},
          {4, 4000000},
          {3, 3000000},
          {2, 2000000},
          {1, 1000000}},
         {10, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"equal byte counts stop, above the limit", 800, {{10, 900000}, {8, 850000}, {7, 850000}, {6, 1}}, {10, 8, 7}},
        {"fractional limit", 0.5, {{10, 600}, {8, 500}}, {10, 8}},
    };
    const QImage picture(8, 8, QImage::Format_RGB32);
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedEncoder script{c.sizes, {}};
        const QByteArray data = HlUDIDTools::compressOriginalImage(picture, c.limit, script.encoder());
        EXPECT_EQ(script.asked, c.expectedQualities);
        // The last quality asked names the encoding that must come back; its scripted size is the
        // expected length.
        const int last = c.expectedQualities.back();
        EXPECT_EQ(data.size(), c.sizes.at(last));
        EXPECT_TRUE(data.isEmpty() || data.front() == char(last)); // the last encoding comes back
        EXPECT_EQ(std::count(script.asked.begin(), script.asked.end(), 9), 0); // 0.9 is never tried
    }
}

// A null picture returns empty data before any encoding, with the injected encoder and with the
// default one.
TEST(HlUDIDTools, TheSizeCapOfANullPictureIsEmptyWithoutEncoding)
{
    ScriptedEncoder script{{{10, 100}}, {}};
    EXPECT_TRUE(HlUDIDTools::compressOriginalImage(QImage(), 800, script.encoder()).isEmpty());
    EXPECT_TRUE(script.asked.empty());
    EXPECT_TRUE(HlUDIDTools::compressOriginalImage(QImage(), 800).isEmpty());
}

// A photo-like picture with fine grain: its best-quality JPEG is several megabytes.
QImage grainyPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed makes the picture, and so its JPEG sizes, the same on every run.
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // grain is 0 to 47, added to each channel's gradient and wrapped at 256, which keeps
            // the picture hard to compress.
            const int grain = int(random.bounded(48));
            line[x] = qRgb((x / 4 + grain) % 256, (y / 3 + grain) % 256, ((x + y) / 5 + grain) % 256);
        }
    }
    return image;
}

TEST(HlUDIDTools, ARealPictureOverTheLimitComesBackAsASmallerJpegOfTheSamePicture)
{
    const QImage picture = grainyPicture(1600, 1200);
    const QByteArray best = plat::ImageCodec::encodeJpeg(picture, 1.0);
    // If the picture already fit at 1.0, the cap would never step down and the test would check
    // nothing.
    ASSERT_GT(best.size(), 800000); // the case needs a picture over the limit at quality 1.0

    const QByteArray capped = HlUDIDTools::compressOriginalImage(picture, 800);
    EXPECT_LE(capped.size(), 800000);
    EXPECT_LT(capped.size(), best.size());
    const QImage decoded = plat::ImageCodec::decode(capped).pixels();
    ASSERT_FALSE(decoded.isNull());
    // The capped data decodes to the original size: the cap lowers quality, never dimensions.
    EXPECT_EQ(decoded.size(), picture.size());
}

TEST(HlUDIDTools, ASmallRealPictureIsItsBestQualityJpeg)
{
    const QImage picture = grainyPicture(200, 150);
    const QByteArray capped = HlUDIDTools::compressOriginalImage(picture, 800);
    // A picture that fits at 1.0 comes back byte for byte as the default encoder's output at 1.0.
    EXPECT_EQ(capped, plat::ImageCodec::encodeJpeg(picture, 1.0));
    EXPECT_EQ(plat::ImageCodec::decode(capped).pixels().size(), picture.size());
}

// --- StringForSomeTag ---------------------------------------------------------------------------

TEST(HlUDIDTools, StringForSomeTagGivesTheStoredTextOrTheEmptyText)
{
    const QJsonObject row{
        {"templatename", "维修委托书"},
        {"null", QJsonValue::Null},
        {"nulltext", "(null)"},
        {"empty", ""},
        {"upper", "(NULL)"},
        {"spaced", " (null)"},
        {"markup", "<b>A</b>"},
        {"count", 12},
        {"negative", -3},
        {"ratio", 1.5},
        {"yes", true},
        {"list", QJsonArray{1, "a"}},
    };
    // Only the exact text "(null)" becomes empty; "(NULL)" and " (null)" are kept, so the match is
    // exact and case-sensitive. Numbers, booleans and arrays come back as text, the array as
    // compact JSON.
    const std::vector<std::pair<const char*, QString>> cases = {
        {"templatename", QStringLiteral("维修委托书")},
        {"missing", QStringLiteral("")},
        {"null", QStringLiteral("")},
        {"nulltext", QStringLiteral("")},
        {"empty", QStringLiteral("")},
        {"upper", QStringLiteral("(NULL)")},
        {"spaced", QStringLiteral(" (null)")},
        {"markup", QStringLiteral("<b>A</b>")},
        {"count", QStringLiteral("12")},
        {"negative", QStringLiteral("-3")},
        {"ratio", QStringLiteral("1.5")},
        {"yes", QStringLiteral("true")},
        {"list", QStringLiteral("[1,\"a\"]")},
    };
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE(key);
        const QString result = HlUDIDTools::StringForSomeTag(row, QString::fromUtf8(key));
        EXPECT_EQ(result, expected);
        // Missing and null keys give an empty QString, not a null one, so callers can test isEmpty
        // alone.
        EXPECT_FALSE(result.isNull()); // the empty text, never nothing
    }
}

// --- currentViewController ----------------------------------------------------------------------

class CurrentControllerTest : public apptest::NavigationFixture {};

TEST_F(CurrentControllerTest, TheTopScreenOfTheNavigationStack)
{
    auto* root = new plat::ViewController;
    show(root);
    EXPECT_EQ(HlUDIDTools::currentViewController(), root);
    auto* capture = new plat::ViewController;
    nav_->pushViewController(capture, false);
    EXPECT_EQ(HlUDIDTools::currentViewController(), capture);
}

TEST_F(CurrentControllerTest, APresentedNavigationControllerIsItselfTheAnswer)
{
    show(new plat::ViewController);
    auto* pickerRoot = new plat::ViewController;
    // The presented navigation controller itself is the answer, not its root screen.
    auto* picker = new app::VdNavigationController(pickerRoot);
    ASSERT_TRUE(nav_->presentViewController(picker, false));
    EXPECT_EQ(HlUDIDTools::currentViewController(), picker);
}

TEST_F(CurrentControllerTest, PresentationsAreFollowedToTheTop)
{
    auto* capture = new plat::ViewController;
    show(new plat::ViewController);
    nav_->pushViewController(capture, false);
    auto* chooser = new plat::ViewController;
    // The answer follows presentation chains past the navigation stack: capture presents chooser,
    // chooser presents alert, and alert is on top.
    ASSERT_TRUE(capture->presentViewController(chooser, false));
    auto* alert = new plat::AlertController(QStringLiteral("提示"), QStringLiteral("x"));
    ASSERT_TRUE(chooser->presentViewController(alert, false));
    EXPECT_EQ(HlUDIDTools::currentViewController(), alert);
}

TEST(CurrentController, NullWithoutARootControllerOrAKeyWindow)
{
    {
        // A shown window without a root controller gives null; once it is gone there is no key
        // window and the answer stays null.
        testenv::ShownWindow window;
        ASSERT_TRUE(window.exposed());
        EXPECT_EQ(HlUDIDTools::currentViewController(), nullptr);
    }
    ASSERT_EQ(plat::Window::keyWindow(), nullptr);
    EXPECT_EQ(HlUDIDTools::currentViewController(), nullptr);
}

// --- ShowAlertWarn ------------------------------------------------------------------------------

class ShowAlertWarnTest : public apptest::NavigationFixture {
protected:
    void SetUp() override
    {
        screen_ = new plat::ViewController;
        screen_->setTitle(QStringLiteral("拍照上传"));
        // Waiting for exposure before each test lets presentations and mouse clicks reach a shown
        // window.
        show(screen_);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
    }

    // The alerts visible in the window.
    QList<plat::AlertCard*> visibleCards() const
    {
        // Only visible cards count, since a closed card may still be a child until it is deleted.
        QList<plat::AlertCard*> cards;
        for (plat::AlertCard* card : window_->findChildren<plat::AlertCard*>())
            if (card->isVisible())
                cards << card;
        return cards;
    }

    plat::ViewController* screen_ = nullptr;
};

TEST_F(ShowAlertWarnTest, ShowsTheWarningWithOneButtonThatClosesIt)
{
    HlUDIDTools::ShowAlertWarn(QStringLiteral("请先选择需要上传的图片"), screen_);
    auto* alert = qobject_cast<plat::AlertController*>(screen_->presentedViewController());
    ASSERT_NE(alert, nullptr);
    QPointer<plat::AlertController> watched(alert);
    // Right after presenting, alpha below 1 shows the alert fades in; the test then waits for it
    // to finish.
    EXPECT_LT(alert->view()->alpha(), 1.0); // animated: it fades in
    ASSERT_TRUE(testenv::waitUntil([&] { return alert->view()->alpha() >= 1.0; }));

    plat::AlertCard* card = alert->card();
    EXPECT_EQ(visibleCards(), QList<plat::AlertCard*>{card});
    EXPECT_EQ(card->titleLabel()->text(), QStringLiteral("提示"));
    EXPECT_EQ(card->messageLabel()->text(), QStringLiteral("请先选择需要上传的图片"));
    ASSERT_EQ(card->numberOfButtons(), 1);
    EXPECT_EQ(card->buttonTitleAtIndex(0), QStringLiteral("确定"));
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions().front().style, plat::AlertController::ActionStyle::Cancel);
    EXPECT_EQ(HlUDIDTools::currentViewController(), alert);
    testenv::saveScreenshot(window_, QStringLiteral("alert-warn"));

    plat::Button* ok = card->buttonAt(0);
    // The click goes to the button's centre mapped into window coordinates, as a touch would.
    QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, ok->mapTo(window_, ok->rect().center()));
    // The presentation is cleared at once on the click, while the alert object is deleted later,
    // hence the QPointer wait.
    EXPECT_EQ(screen_->presentedViewController(), nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return watched.isNull(); }));
    EXPECT_TRUE(visibleCards().isEmpty());
    EXPECT_EQ(HlUDIDTools::currentViewController(), screen_);
}

TEST_F(ShowAlertWarnTest, ANullControllerShowsNothing)
{
    HlUDIDTools::ShowAlertWarn(QStringLiteral("最多连选20张"), nullptr);
    // Draining the queue lets any deferred presentation run before checking that nothing is shown
    // anywhere.
    testenv::drainMainQueue();
    EXPECT_TRUE(visibleCards().isEmpty());
    EXPECT_EQ(screen_->presentedViewController(), nullptr);
    EXPECT_EQ(nav_->presentedViewController(), nullptr);
}

TEST_F(ShowAlertWarnTest, AControllerThatAlreadyPresentsRefusesTheAlert)
{
    HlUDIDTools::ShowAlertWarn(QStringLiteral("请先选择需要上传的图片"), screen_);
    plat::ViewController* first = screen_->presentedViewController();
    ASSERT_NE(first, nullptr);
    // A second warning while the first is shown is refused: the screen keeps presenting the first,
    // and exactly one card exists, with the first message.
    HlUDIDTools::ShowAlertWarn(QStringLiteral("最多80张照片，请及时清理"), screen_);
    EXPECT_EQ(screen_->presentedViewController(), first);
    testenv::drainMainQueue();
    const QList<plat::AlertCard*> cards = window_->findChildren<plat::AlertCard*>();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.front()->message(), QStringLiteral("请先选择需要上传的图片"));
}

} // namespace
