/*
 * Tests ImageShowAlert: the pop-up's dismiss delay, its sarpen enhancement and the page it saves.
 * sarpen is checked against per-channel golden values, must give the same bytes however many bands
 * it runs in, and must brighten, desaturate and sharpen a rendered scene. The ImageShowAlertSaving
 * fixture shows a picture, waits for the single dismiss report and its page name, then reads the
 * page back from the store. The fixture saves the account's imageBlackAuto setting and clears the
 * test group before each test, and restores and clears them again after it.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "Account/UserDatas.h"
#include "Capture/ImageShowAlert.h"
#include "PageStoreSupport.h"
#include "Tools/HlUDIDTools.h"
#include "platform/ui/Window.h"
#include "platform/vision/ColorControls.h"
#include "scenes/DocumentScenes.h"
#include "support/TestEnvironment.h"

// The picture pop-up: its minimum time, the enhancement, and saving the page.

namespace {

using app::ImageShowAlert;

TEST(ImageShowAlert, MinimumTimeInWholeSecondsOnAMonotonicClock)
{
    struct Case {
        double shownAt, savedAt, delay;
    };
    // The rows show e as the difference of the two times' whole seconds: 1000.9 and 1001.2 give e
    // = 1. As e goes 0, 1, 2 the delay goes 1.5, 0.5, 0. The pair 1000.0 and 1001.99 differs by 1
    // whole second, so its delay is 0.5.
    const Case cases[] = {
        {1000.9, 1001.2, 0.5}, // e = 1
        {1000.1, 1000.8, 1.5}, // e = 0
        {1000.0, 1001.99, 0.5}, {1000.5, 1002.0, 0.0}, // e = 2
        {1000.0, 1010.0, 0.0},  {1000.0, 999.0, 0.0}, // a clock stepped back never keeps it up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shownAt << " " << c.savedAt);
        EXPECT_DOUBLE_EQ(ImageShowAlert::dismissDelaySeconds(c.shownAt, c.savedAt), c.delay);
    }
}

QImage patch(QColor colour)
{
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(ImageShowAlert, EnhancementGoldenValuesOnConstantPatches)
{
    // Per channel c in 0..1: L + 0.33·(c − L) (Rec. 709 L), + 0.3, then (c − 0.5)·2 + 0.5, clamped
    // once and rounded; a flat patch keeps its value through the unsharp mask.
    struct Case {
        QColor in, out;
    };
    // For the red of (30, 60, 120): L ≈ 0.227, then 0.227 + 0.33·(0.118 − 0.227) ≈ 0.191, + 0.3 =
    // 0.491, (0.491 − 0.5)·2 + 0.5 ≈ 0.482, and × 255 ≈ 123. White goes to 2.1 and clamps to 255.
    const Case cases[] = {
        {QColor(30, 60, 120), QColor(123, 143, 182)},
        {QColor(200, 40, 40), QColor(255, 151, 151)},
        {QColor(255, 255, 255), QColor(255, 255, 255)},
        {QColor(10, 200, 20), QColor(229, 255, 235)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in.name().toStdString());
        const QImage out = ImageShowAlert::sarpen(plat::Image(patch(c.in))).uprightPixels();
        ASSERT_EQ(out.size(), QSize(64, 64));
        EXPECT_EQ(QColor(out.pixel(32, 32)), c.out);
        // The corner is checked too, so the unsharp mask must keep a flat patch flat at the
        // picture's border as well.
        EXPECT_EQ(QColor(out.pixel(0, 0)), c.out);
    }
}

TEST(ImageShowAlert, EnhancementInBandsIsByteForByteTheWholeOne)
{
    const scenes::Scene scene = scenes::makeScene(scenes::SceneClass::Desk, 3, QSize(600, 800));
    const plat::Image picture(scene.image);
    const QImage one = ImageShowAlert::sarpen(picture, 1).uprightPixels();
    // 3 and 7 do not divide the 800 rows evenly, so uneven bands are covered too.
    for (int threads : {2, 3, 7, 16}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(ImageShowAlert::sarpen(picture, threads).uprightPixels(), one);
    }
}

struct Look {
    double luminance = 0, saturation = 0, edge = 0;
};

// Mean luminance, mean saturation (max − min channel) and mean horizontal step of the luminance.
Look look(const QImage& picture)
{
    Look l;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    double n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Stops one column short because the edge term needs the pixel to the right; n counts only
        // these pixels.
        for (int x = 0; x + 1 < image.width(); ++x) {
            const int r = qRed(line[x]), g = qGreen(line[x]), b = qBlue(line[x]);
            l.luminance += qGray(line[x]);
            l.saturation += std::max({r, g, b}) - std::min({r, g, b});
            l.edge += std::abs(qGray(line[x + 1]) - qGray(line[x]));
            ++n;
        }
    }
    l.luminance /= n;
    l.saturation /= n;
    l.edge /= n;
    return l;
}

TEST(ImageShowAlert, EnhancementMakesARealPageBrighterLessSaturatedAndSharper)
{
    const scenes::Scene scene = scenes::makeScene(scenes::SceneClass::Wood, 11, QSize(720, 960));
    // The page's middle, as a straightened page shows it, and the scene whole.
    const QRectF box = scene.corners.boundingRect();
    // A 240 × 320 crop centred on the page corners' bounding box, so it holds paper only.
    const QImage page = scene.image.copy(box.center().x() - 120, box.center().y() - 160, 240, 320);
    // Sharper: the edges are steeper than with the colour controls alone (with contrast 2 the
    // light paper clips, so steps are not compared with the original's).
    plat::ColorControls colourOnly;
    colourOnly.saturation = ImageShowAlert::kSaturation;
    colourOnly.brightness = ImageShowAlert::kBrightness;
    colourOnly.contrast = ImageShowAlert::kContrast;
    for (const QImage& picture : {page, scene.image}) {
        const Look before = look(picture);
        const Look after = look(ImageShowAlert::sarpen(plat::Image(picture)).uprightPixels());
        EXPECT_GT(after.luminance, before.luminance);
        EXPECT_LT(after.saturation, before.saturation);
        // The sharpening must raise the mean step by more than 10% over what the colour controls
        // alone give.
        EXPECT_GT(after.edge, look(colourOnly.apply(picture)).edge * 1.1);
    }
}

// --- showing and saving -------------------------------------------------------------------------

class ImageShowAlertSaving : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(window_.exposed());
        account_ = app::UserDatas::sharedMemory();
        // Saved so TearDown can restore the account's enhancement setting after the test changes
        // it.
        savedEnhance_ = account_->imageBlackAuto();
        // Clears the group so pages from earlier runs cannot be mistaken for this save.
        app::HlUDIDTools::deleteALLWithGrop(group_);
    }
    void TearDown() override
    {
        account_->setImageBlackAuto(savedEnhance_);
        app::HlUDIDTools::deleteALLWithGrop(group_);
    }

    // Shows the picture and waits for the report.
    std::optional<QString> showAndWait(const plat::Image& picture, const QString& group)
    {
        auto* alert = new ImageShowAlert();
        QObject context;
        int reports = 0;
        std::optional<QString> name;
        // The block records every report, so the later check can see a second, unexpected call.
        alert->setDissmissblock(&context, [&](const std::optional<QString>& pageName) {
            ++reports;
            name = pageName;
        });
        alert->show(picture, group);
        EXPECT_TRUE(testenv::waitUntil([&] { return reports > 0; }, std::chrono::seconds(10)));
        // The pop-up and its cover leave the window after the fade.
        EXPECT_TRUE(testenv::waitUntil([&] {
            for (QWidget* child : window_->subviews())
                if (child->isVisible())
                    return false;
            return true;
        }));
        // Exactly one report per show, whether the save worked or not.
        EXPECT_EQ(reports, 1);
        return name;
    }

    testenv::ShownWindow window_;
    std::shared_ptr<app::UserDatas> account_;
    bool savedEnhance_ = false;
    const QString group_ = QStringLiteral("popup-test");
};

TEST_F(ImageShowAlertSaving, ThePageNameReportedIsThePageSavedEnhancedOrNot)
{
    const QImage picture = pagestoretest::quadrantPicture(QSize(210, 297), QPoint(105, 150));
    double brightness[2] = {0, 0};
    for (bool enhance : {false, true}) {
        SCOPED_TRACE(enhance);
        // imageBlackAuto switches the enhancement on or off for the next show.
        account_->setImageBlackAuto(enhance);
        const std::optional<QString> name = showAndWait(plat::Image(picture), group_);
        ASSERT_TRUE(name.has_value());
        const std::optional<plat::Image> saved = app::HlUDIDTools::getBigmageFrompath(group_, *name);
        ASSERT_TRUE(saved.has_value());
        EXPECT_TRUE(app::HlUDIDTools::ImagenameFromGrop(group_).contains(*name));
        EXPECT_EQ(saved->uprightPixels().size(), picture.size());
        // Indexed by the bool: slot 0 for the plain save, slot 1 for the enhanced one.
        brightness[enhance] = look(saved->uprightPixels()).luminance;
        if (!enhance) {
            // Unenhanced, the saved page stays within 3 luminance levels of the picture shown.
            EXPECT_NEAR(brightness[0], look(picture).luminance, 3);
        }
    }
    // Enhancement must raise the mean luminance by more than 20 levels.
    EXPECT_GT(brightness[1], brightness[0] + 20);
}

TEST_F(ImageShowAlertSaving, AFailedSaveReportsNoPage)
{
    // An order id the store refuses: nothing can be saved.
    const std::optional<QString> name = showAndWait(plat::Image(pagestoretest::solidPicture(QSize(50, 70), Qt::gray)),
                                                    QStringLiteral(".."));
    // With nothing saved, the block still runs once, with no page name.
    EXPECT_FALSE(name.has_value());
}

TEST_F(ImageShowAlertSaving, CardLayoutOnThePhone)
{
    ImageShowAlert alert;
    const QRectF card = alert.alertview()->frame();
    EXPECT_NEAR(card.x(), 10, 0.01);
    EXPECT_NEAR(card.y(), 10, 0.01);
    EXPECT_NEAR(card.width(), 355, 0.01);
    EXPECT_NEAR(card.height(), 502.07, 0.01);
    // The cover is placed directly on the test window.
    EXPECT_EQ(alert.coverView()->parentWidget(), window_.get());
    // The cover starts fully transparent before anything is shown.
    EXPECT_DOUBLE_EQ(alert.coverView()->alpha(), 0.0);
}

} // namespace
