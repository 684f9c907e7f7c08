#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include "../platform/QuadrantPicture.h"
#include "Capture/zRectangleDetectHelper.h"
#include "platform/capture/SampleBuffer.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/ImageView.h"
#include "support/ExifFixture.h"
#include "support/TestEnvironment.h"

namespace {

using app::zQuadrilateral;
using app::zRectangleDetectHelper;
using plat::Image;
using plat::ImageOrientation;
using plat::RectangleFeature;
using plat::SampleBuffer;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void expectNear(const QPointF& actual, const QPointF& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance) << "y " << actual.y();
    EXPECT_NEAR(actual.y(), expected.y(), tolerance) << "x " << actual.x();
}

void expectNear(const zQuadrilateral& actual, const zQuadrilateral& expected, double tolerance = 1e-9)
{
    SCOPED_TRACE(actual.description().toStdString());
    expectNear(actual.topLeft(), expected.topLeft(), tolerance);
    expectNear(actual.topRight(), expected.topRight(), tolerance);
    expectNear(actual.bottomLeft(), expected.bottomLeft(), tolerance);
    expectNear(actual.bottomRight(), expected.bottomRight(), tolerance);
}

QByteArray jpegOf(const QImage& pixels)
{
    return plat::ImageCodec::encodeJpeg(pixels, 1.0);
}

using testsupport::withExifOrientation;

// A page of four coloured quadrants seen in perspective on a grey landscape scene (320 × 240), the
// page's corners as seen (y down): a keystone whose straightened size is 240 × 181 (the longer of
// the top and bottom edges, 200 and 240; the sides are both √(20² + 180²) ≈ 181.1).
const QPointF kPageTopLeft(60, 30);
const QPointF kPageTopRight(260, 30);
const QPointF kPageBottomRight(280, 210);
const QPointF kPageBottomLeft(40, 210);
const QSize kCorrectedPage(240, 181);

QImage sceneWithPage(QImage::Format format = QImage::Format_RGB32)
{
    QImage scene(320, 240, format);
    scene.fill(qRgb(128, 128, 128));
    const QImage page = quadrants::picture(200, 140);
    QTransform toSeen;
    const bool mapped = QTransform::quadToQuad(QPolygonF({QPointF(0, 0), QPointF(200, 0), QPointF(200, 140), QPointF(0, 140)}),
                                               QPolygonF({kPageTopLeft, kPageTopRight, kPageBottomRight, kPageBottomLeft}),
                                               toSeen);
    EXPECT_TRUE(mapped);
    QPainter painter(&scene);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(toSeen);
    painter.drawImage(0, 0, page);
    return scene;
}

// The page as the detector reports it: Core Image space, y up from the scene's bottom row.
RectangleFeature pageFeature()
{
    const auto up = [](QPointF p) { return QPointF(p.x(), 240 - p.y()); };
    return {up(kPageTopLeft), up(kPageTopRight), up(kPageBottomLeft), up(kPageBottomRight)};
}

// The four quadrant colours where they should be in a picture whose top-left, top-right,
// bottom-left and bottom-right quarters show the given colours.
void expectCorners(const QImage& picture, QRgb topLeft, QRgb topRight, QRgb bottomLeft, QRgb bottomRight)
{
    EXPECT_TRUE(quadrants::near(quadrants::at(picture, 0.25, 0.25), topLeft, 24)) << "top left";
    EXPECT_TRUE(quadrants::near(quadrants::at(picture, 0.75, 0.25), topRight, 24)) << "top right";
    EXPECT_TRUE(quadrants::near(quadrants::at(picture, 0.25, 0.75), bottomLeft, 24)) << "bottom left";
    EXPECT_TRUE(quadrants::near(quadrants::at(picture, 0.75, 0.75), bottomRight, 24)) << "bottom right";
}

// --- choosing the page -------------------------------------------------------------------------

TEST(RectangleDetectHelper, TheBiggestFeatureHasTheLongestTopAndLeftSidesFirstOfEquals)
{
    // Corners: top-left, top-right, bottom-left, bottom-right (Core Image space).
    const RectangleFeature small{{0, 10}, {10, 10}, {0, 0}, {10, 0}};
    const RectangleFeature large{{0, 50}, {100, 50}, {0, 0}, {100, 0}};
    const RectangleFeature sameAsLarge{{200, 300}, {250, 300}, {200, 200}, {250, 200}}; // 50 + 100
    const RectangleFeature degenerate{{3, 3}, {3, 3}, {3, 3}, {900, 900}};
    // Short top and left sides, a far-away bottom-right: the bottom-right takes no part.
    const RectangleFeature farBottomRight{{0, 20}, {20, 20}, {0, 0}, {5000, -5000}};
    // 500 and 500.00001 are the same length in single precision: a tie, so the first wins.
    const RectangleFeature square500{{0, 500}, {500, 500}, {0, 0}, {500, 0}};
    const RectangleFeature almost500{{0, 500}, {500.00001, 500}, {0, 0}, {500, 0}};
    const RectangleFeature withNaN{{kNaN, 500}, {500, 500}, {0, 0}, {500, 0}};

    struct Case {
        const char* name;
        QList<RectangleFeature> features;
        std::optional<RectangleFeature> expected;
    };
    const std::vector<Case> cases = {
        {"no features", {}, std::nullopt},
        {"only degenerate ones", {degenerate, degenerate}, std::nullopt},
        {"largest wins wherever it is", {small, degenerate, large}, large},
        {"first of equals", {large, sameAsLarge}, large},
        {"first of equals, other order", {sameAsLarge, large}, sameAsLarge},
        {"far-away bottom-right loses", {farBottomRight, large}, large},
        {"single-precision tie", {square500, almost500}, square500},
        {"single-precision tie, other order", {almost500, square500}, almost500},
        {"a NaN corner is never chosen", {withNaN, small}, small},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<RectangleFeature> chosen = zRectangleDetectHelper::biggestRectangleFeatureInFeatures(c.features);
        ASSERT_EQ(chosen.has_value(), c.expected.has_value());
        if (chosen) {
            EXPECT_EQ(*chosen, *c.expected);
        }
    }
}

TEST(RectangleDetectHelper, TheSearchContrastIsOnePointOneAndKeepsTheGeometry)
{
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(qRgb(51, 204, 128));
    const QImage filtered = zRectangleDetectHelper::imageFilteredUsingContrastOnImage(image);
    ASSERT_EQ(filtered.size(), image.size());
    // (c − 0.5) × 1.1 + 0.5, per channel: 51 → 43, 204 → 212, 128 stays.
    EXPECT_EQ(filtered.pixel(0, 0) & 0xFFFFFF, qRgb(43, 212, 128) & 0xFFFFFF);
    EXPECT_EQ(filtered.pixel(6, 4) & 0xFFFFFF, qRgb(43, 212, 128) & 0xFFFFFF);
}

TEST(RectangleDetectHelper, PerspectiveCorrectionToAFeatureOrAQuadStraightensThePage)
{
    const QImage scene = sceneWithPage();
    const RectangleFeature feature = pageFeature();
    const QImage byFeature = zRectangleDetectHelper::correctPerspectiveForImage(scene, feature);
    ASSERT_EQ(byFeature.size(), kCorrectedPage);
    expectCorners(byFeature, quadrants::kTopLeft, quadrants::kTopRight, quadrants::kBottomLeft, quadrants::kBottomRight);

    const zQuadrilateral quad(feature.topLeft, feature.topRight, feature.bottomLeft, feature.bottomRight);
    EXPECT_EQ(zRectangleDetectHelper::imagePerspectiveCorrecttedFromImage(scene, quad), byFeature);
    // Corners that make no convex quad give no picture.
    const zQuadrilateral crossed(feature.topLeft, feature.bottomRight, feature.bottomLeft, feature.topRight);
    EXPECT_TRUE(zRectangleDetectHelper::imagePerspectiveCorrecttedFromImage(scene, crossed).isNull());
}

// --- a still to an upright picture ----------------------------------------------------------------

TEST(RectangleDetectHelper, AStillWithoutAFeatureBecomesTheWholePictureTurnedUprightByItsTag)
{
    // The stored grid, 64 × 48. A phone stores its landscape grid tagged to be turned a quarter
    // clockwise (6); a webcam stores an upright picture without a tag, which stays as it is.
    const QByteArray plain = jpegOf(quadrants::picture(64, 48));
    using namespace quadrants;
    struct Case {
        int tag; // 0: no tag
        QSize size;
        QRgb topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {0, QSize(64, 48), kTopLeft, kTopRight, kBottomLeft, kBottomRight},
        {1, QSize(64, 48), kTopLeft, kTopRight, kBottomLeft, kBottomRight},
        // A quarter clockwise: the stored bottom-left quarter comes to the top left.
        {6, QSize(48, 64), kBottomLeft, kTopLeft, kBottomRight, kTopRight},
        {3, QSize(64, 48), kBottomRight, kBottomLeft, kTopRight, kTopLeft},
        {8, QSize(48, 64), kTopRight, kBottomRight, kTopLeft, kBottomLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        const QByteArray jpeg = c.tag ? withExifOrientation(plain, c.tag) : plain;
        const std::optional<Image> upright = zRectangleDetectHelper::otherPerspectiveImageFromSampleBuffer(
            SampleBuffer::fromJpegStill(jpeg), std::nullopt);
        ASSERT_TRUE(upright.has_value());
        EXPECT_EQ(upright->pixels().size(), c.size);
        EXPECT_EQ(upright->scale(), 1.0);
        EXPECT_EQ(upright->orientation(), ImageOrientation::Up);
        expectCorners(upright->pixels(), c.topLeft, c.topRight, c.bottomLeft, c.bottomRight);
    }
}

TEST(RectangleDetectHelper, AStillTurnedUprightHasThePixelsOfItsDrawingOnATransparentCanvas)
{
    // Every orientation tag: the picture is, byte for byte, what drawing the stored grid upright on
    // a transparent canvas of its upright size gives.
    const QByteArray plain = jpegOf(sceneWithPage());
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE(tag);
        const QByteArray jpeg = withExifOrientation(plain, tag);
        const Image stored(plat::ImageCodec::decodeStoredPixels(jpeg), 1.0, plat::ImageCodec::probeJpeg(jpeg)->orientation);
        plat::ImageContext canvas(stored.size(), false, 1.0);
        canvas.drawImage(stored, QRectF(QPointF(), stored.size()));
        const std::optional<Image> upright = zRectangleDetectHelper::otherPerspectiveImageFromSampleBuffer(
            SampleBuffer::fromJpegStill(jpeg), std::nullopt);
        ASSERT_TRUE(upright.has_value());
        EXPECT_EQ(upright->pixels(), canvas.image().pixels());
        EXPECT_EQ(upright->pixels().format(), QImage::Format_ARGB32_Premultiplied);
    }
}

TEST(RectangleDetectHelper, AStillWithAFeatureBecomesTheStraightenedPageUpright)
{
    // A phone's still: the landscape grid, tagged to be turned a quarter clockwise.
    const SampleBuffer still = SampleBuffer::fromJpegStill(withExifOrientation(jpegOf(sceneWithPage()), 6));
    const std::optional<Image> page = zRectangleDetectHelper::otherPerspectiveImageFromSampleBuffer(still, pageFeature());
    ASSERT_TRUE(page.has_value());
    // The straightened page (240 × 181), turned a quarter clockwise.
    EXPECT_EQ(page->pixels().size(), kCorrectedPage.transposed());
    EXPECT_EQ(page->scale(), 1.0);
    expectCorners(page->pixels(), quadrants::kBottomLeft, quadrants::kTopLeft, quadrants::kBottomRight, quadrants::kTopRight);
}

TEST(RectangleDetectHelper, AStillIsStraightenedFromThePartTheFeatureCoversAsFromTheWholeGrid)
{
    // Only the part of the still under the feature is decoded; the straightened page is the one
    // the whole grid gives, but for rare pixels where the moved corners round a sample to the
    // next 1/32 pixel. Features inside, reaching beyond two edges, and beyond the still entirely.
    const QByteArray jpeg = withExifOrientation(jpegOf(sceneWithPage()), 6);
    const RectangleFeature page = pageFeature();
    const auto moved = [](RectangleFeature f, QPointF by) {
        for (QPointF* corner : {&f.topLeft, &f.topRight, &f.bottomLeft, &f.bottomRight})
            *corner += by;
        return f;
    };
    struct Case {
        const char* name;
        RectangleFeature feature;
    };
    const Case cases[] = {
        {"inside", page},
        {"beyond the left and top edges", moved(page, QPointF(-50, 45))},
        {"beyond the right and bottom edges", moved(page, QPointF(45, -40))},
        {"beyond the still", moved(page, QPointF(400, 0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SampleBuffer still = SampleBuffer::fromJpegStill(jpeg);
        const QImage whole = Image(zRectangleDetectHelper::correctPerspectiveForImage(still.stillPixels(), c.feature), 1.0,
                                   ImageOrientation::Right)
                                 .uprightPixels()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const std::optional<Image> fromPart = zRectangleDetectHelper::otherPerspectiveImageFromSampleBuffer(
            SampleBuffer::fromJpegStill(jpeg), c.feature);
        ASSERT_TRUE(fromPart.has_value());
        const QImage part = fromPart->pixels();
        ASSERT_EQ(part.size(), whole.size());
        int differing = 0;
        int largest = 0;
        for (int y = 0; y < part.height(); ++y) {
            for (int x = 0; x < part.width(); ++x) {
                const QRgb a = part.pixel(x, y), b = whole.pixel(x, y);
                const int d = std::max(
                    {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                differing += d > 0 ? 1 : 0;
                largest = std::max(largest, d);
            }
        }
        EXPECT_LE(differing, part.width() * part.height() / 500);
        EXPECT_LE(largest, 16);
    }
}

TEST(RectangleDetectHelper, PerspectiveImageFromAStillOrAFrameIsTheStraightenedPageAsItLies)
{
    const QImage scene = sceneWithPage(QImage::Format_ARGB32);
    struct Case {
        const char* name;
        SampleBuffer buffer;
        bool still;
    };
    const std::vector<Case> cases = {
        {"JPEG still", SampleBuffer::fromJpegStill(jpegOf(scene)), true},
        {"BGRA frame", SampleBuffer::fromPixelBuffer(scene), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Image> page = zRectangleDetectHelper::perspectiveImageFromSampleBuffer(c.buffer, pageFeature(),
                                                                                                   c.still);
        ASSERT_TRUE(page.has_value());
        EXPECT_EQ(page->pixels().size(), kCorrectedPage);
        EXPECT_EQ(page->scale(), 1.0);
        EXPECT_EQ(page->orientation(), ImageOrientation::Up);
        expectCorners(page->pixels(), quadrants::kTopLeft, quadrants::kTopRight, quadrants::kBottomLeft, quadrants::kBottomRight);
    }
    // Cropping to the page's bounding box first changes nothing inside the page.
    const QImage whole = zRectangleDetectHelper::correctPerspectiveForImage(scene, pageFeature());
    const std::optional<Image> frame = zRectangleDetectHelper::perspectiveImageFromSampleBuffer(
        SampleBuffer::fromPixelBuffer(scene), pageFeature(), false);
    ASSERT_TRUE(frame.has_value());
    const QImage cropped = frame->pixels();
    for (const QPoint p : {QPoint(5, 5), QPoint(120, 90), QPoint(234, 175)})
        EXPECT_TRUE(quadrants::near(cropped.pixel(p), whole.pixel(p), 1)) << p.x() << ", " << p.y();
}

TEST(RectangleDetectHelper, TheBufferMethodsGiveNothingForNoPicture)
{
    const QByteArray jpeg = jpegOf(sceneWithPage());
    const SampleBuffer still = SampleBuffer::fromJpegStill(jpeg);
    const SampleBuffer frame = SampleBuffer::fromPixelBuffer(sceneWithPage());
    const SampleBuffer garbage = SampleBuffer::fromJpegStill("not a picture");
    const QRectF guide(0, 0, 375 / 1.3, 375 / 1.3 * 297 / 210);
    testenv::ScreenProfileScope screen(QStringLiteral("iphone"));

    struct Case {
        const char* name;
        SampleBuffer buffer;
    };
    const std::vector<Case> invalid = {
        {"default buffer", SampleBuffer()},
        {"empty JPEG data", SampleBuffer::fromJpegStill(QByteArray())},
        {"null frame", SampleBuffer::fromPixelBuffer(QImage())},
        {"undecodable data", garbage},
    };
    for (const Case& c : invalid) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(zRectangleDetectHelper::getCropImageFromKuangWithBuffer(c.buffer, guide));
        EXPECT_FALSE(zRectangleDetectHelper::otherPerspectiveImageFromSampleBuffer(c.buffer, std::nullopt));
        EXPECT_FALSE(zRectangleDetectHelper::otherPerspectiveImageFromSampleBuffer(c.buffer, pageFeature()));
        EXPECT_FALSE(zRectangleDetectHelper::perspectiveImageFromSampleBuffer(c.buffer, pageFeature(), true));
        EXPECT_FALSE(zRectangleDetectHelper::perspectiveImageFromSampleBuffer(c.buffer, pageFeature(), false));
    }
    EXPECT_FALSE(SampleBuffer().isValid());
    EXPECT_TRUE(still.isValid());
    EXPECT_TRUE(frame.isValid());

    // A buffer of the other kind holds no picture of the kind asked for.
    EXPECT_FALSE(zRectangleDetectHelper::perspectiveImageFromSampleBuffer(frame, pageFeature(), true));
    EXPECT_FALSE(zRectangleDetectHelper::perspectiveImageFromSampleBuffer(still, pageFeature(), false));
    EXPECT_FALSE(zRectangleDetectHelper::otherPerspectiveImageFromSampleBuffer(frame, std::nullopt));
    EXPECT_FALSE(zRectangleDetectHelper::getCropImageFromKuangWithBuffer(frame, guide));

    // Features that give no picture: crossed edges, a NaN corner.
    const RectangleFeature page = pageFeature();
    const std::vector<RectangleFeature> unusable = {
        {page.topLeft, page.bottomRight, page.bottomLeft, page.topRight},
        {{kNaN, 0}, page.topRight, page.bottomLeft, page.bottomRight},
    };
    for (const RectangleFeature& feature : unusable) {
        SCOPED_TRACE(feature.topLeft.x());
        EXPECT_FALSE(zRectangleDetectHelper::otherPerspectiveImageFromSampleBuffer(still, feature));
        EXPECT_FALSE(zRectangleDetectHelper::perspectiveImageFromSampleBuffer(still, feature, true));
        EXPECT_FALSE(zRectangleDetectHelper::perspectiveImageFromSampleBuffer(frame, feature, false));
    }
    // A feature wholly outside the picture leaves nothing once the picture is cropped to it.
    const RectangleFeature outside{{1000, 1100}, {1100, 1100}, {1000, 1000}, {1100, 1000}};
    EXPECT_FALSE(zRectangleDetectHelper::perspectiveImageFromSampleBuffer(still, outside, true));
    EXPECT_FALSE(zRectangleDetectHelper::perspectiveImageFromSampleBuffer(frame, outside, false));
}

// --- the guide frame's crop -------------------------------------------------------------------------

// A camera still of 3024 × 4032 upright, stored as the sensor's landscape grid (4032 × 3024) with
// orientation tag 6. The upright picture is black with white marks: rows 0, 3166 and 3289 and
// columns 348, 392, 2631 and 2674, where the bands' edges fall on the phone and the tablet.
class GuideFrameCrop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QImage upright(3024, 4032, QImage::Format_RGB32);
        upright.fill(Qt::black);
        QPainter painter(&upright);
        for (const int row : kMarkRows)
            painter.fillRect(0, row, 3024, 1, Qt::white);
        for (const int column : kMarkColumns)
            painter.fillRect(column, 0, 1, 4032, Qt::white);
        painter.end();
        const QImage stored = upright.transformed(QTransform().rotate(-90));
        ASSERT_EQ(Image(stored, 1.0, ImageOrientation::Right).uprightPixels(), upright);
        still_ = new QByteArray(withExifOrientation(jpegOf(stored), 6));
    }
    static void TearDownTestSuite()
    {
        delete still_;
        still_ = nullptr;
    }

    template <std::size_t N>
    static bool isMark(int value, const std::array<int, N>& marks)
    {
        return std::ranges::find(marks, value) != marks.end();
    }

    static constexpr std::array<int, 3> kMarkRows = {0, 3166, 3289};
    static constexpr std::array<int, 4> kMarkColumns = {348, 392, 2631, 2674};
    static inline QByteArray* still_ = nullptr;
};

TEST_F(GuideFrameCrop, TheBandIsCentredFromTheTopAsWideAsTheFrameIsOnTheScreen)
{
    struct Case {
        const char* name;
        const char* profile;
        double frameDivisor; // guide width = screen width ÷ this
        QSize size; // the band's pixels (the context's size rounded up)
        int offsetX;
    };
    const std::vector<Case> cases = {
        // cropW = 3024 ÷ 1.3 ≈ 2326.15, cropH = (297 ÷ 210) × 2326 ≈ 3289.63, offsetX = 697 / 2.
        {"phone", "iphone", 1.3, {2327, 3290}, 348},
        // The ratio comes out a hair above 1.35: cropW = 2239.9999999999995 (2240 pixels),
        // cropH = (297 ÷ 210) × 2239 ≈ 3166.59, offsetX = 784 / 2.
        {"tablet", "ipad", 1.35, {2240, 3167}, 392},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::ScreenProfileScope screen{QString::fromLatin1(c.profile)};
        const double guideWidth = plat::ScreenProfile::current().size.width() / c.frameDivisor;
        const QRectF guide(20, 150, guideWidth, guideWidth * 297 / 210);
        const std::optional<Image> band = zRectangleDetectHelper::getCropImageFromKuangWithBuffer(
            SampleBuffer::fromJpegStill(*still_), guide);
        ASSERT_TRUE(band.has_value());
        const QImage pixels = band->pixels();
        ASSERT_EQ(pixels.size(), c.size);
        EXPECT_EQ(band->scale(), 1.0);

        // Edge columns and rows of the band are white exactly where the picture's marks are, so the
        // picture is drawn at (−offsetX, 0) at its own size.
        const int w = c.size.width();
        const int h = c.size.height();
        for (const int x : {0, 1, 2, w - 3, w - 2, w - 1}) {
            const bool white = isMark(x + c.offsetX, kMarkColumns);
            EXPECT_TRUE(quadrants::near(pixels.pixel(x, 1000), white ? 0xFFFFFFFF : 0xFF000000, 40)) << "column " << x;
        }
        for (const int y : {0, 1, h - 2, h - 1}) {
            const bool white = isMark(y, kMarkRows);
            EXPECT_TRUE(quadrants::near(pixels.pixel(1000, y), white ? 0xFFFFFFFF : 0xFF000000, 40)) << "row " << y;
        }

        // The frame's place on the screen has no effect.
        const std::optional<Image> elsewhere = zRectangleDetectHelper::getCropImageFromKuangWithBuffer(
            SampleBuffer::fromJpegStill(*still_), guide.translated(-20, 200));
        ASSERT_TRUE(elsewhere.has_value());
        EXPECT_EQ(elsewhere->pixels(), pixels);
    }
}

TEST_F(GuideFrameCrop, UnusableFrameSizesGiveNothing)
{
    testenv::ScreenProfileScope screen(QStringLiteral("iphone"));
    const SampleBuffer still = SampleBuffer::fromJpegStill(*still_);
    const std::vector<QRectF> frames = {
        {0, 0, 0, 300},
        {0, 0, 288, 0},
        {0, 0, -288, 400},
        {0, 0, kNaN, 400},
        {0, 0, 288, kInf},
        {0, 0, kInf, 400},
        // A frame a million times the screen's width asks for a band no bitmap can hold.
        {0, 0, 375e6, 375e6},
    };
    for (const QRectF& frame : frames) {
        SCOPED_TRACE(frame.width());
        EXPECT_FALSE(zRectangleDetectHelper::getCropImageFromKuangWithBuffer(still, frame).has_value());
    }
}

TEST(RectangleDetectHelper, TheGuideBandIsThePictureDrawnUprightOnATransparentCanvasForEveryTagAndFrame)
{
    // The band decoded from the still's part alone against the whole upright picture drawn at
    // (-offsetX, 0) on a transparent canvas of the band's size: every orientation tag, a frame
    // narrower than the screen, one wider (the picture does not fill the band's sides) and one so
    // tall that the band reaches below the picture; colour and grey JPEG, and PNG data.
    testenv::ScreenProfileScope screen(QStringLiteral("iphone"));
    const double screenWidth = plat::ScreenProfile::current().size.width();
    const QImage colour = sceneWithPage();
    struct Still {
        const char* name;
        QByteArray plain;
        bool tagged;
    };
    const Still stills[] = {
        {"colour JPEG", jpegOf(colour), true},
        {"grey JPEG", jpegOf(colour.convertToFormat(QImage::Format_Grayscale8)), true},
        {"PNG", plat::ImageCodec::encodePng(colour), false},
    };
    const QRectF frames[] = {{20, 150, screenWidth / 1.3, screenWidth / 1.3 * 297 / 210},
                             {0, 0, screenWidth * 1.25, screenWidth * 0.5},
                             {0, 0, screenWidth * 0.9, screenWidth * 2.5}};
    for (const Still& still : stills) {
        for (int tag = still.tagged ? 1 : 0; tag <= (still.tagged ? 8 : 0); ++tag) {
            const QByteArray data = tag ? withExifOrientation(still.plain, tag) : still.plain;
            const Image picture = plat::ImageCodec::decode(data);
            for (const QRectF& frame : frames) {
                SCOPED_TRACE(testing::Message()
                             << still.name << ", tag " << tag << ", frame " << frame.width() << " x " << frame.height());
                const double cropWidth = std::trunc(picture.size().width()) / (screenWidth / frame.width());
                const QSizeF cropSize(cropWidth, frame.height() / frame.width() * std::trunc(cropWidth));
                const long long offsetX = static_cast<long long>(std::trunc(picture.size().width() - cropWidth)) / 2;
                plat::ImageContext canvas(cropSize, false, 1.0);
                canvas.drawImage(picture, QRectF(QPointF(double(-offsetX), 0), picture.size()));
                const std::optional<Image> band = zRectangleDetectHelper::getCropImageFromKuangWithBuffer(
                    SampleBuffer::fromJpegStill(data), frame);
                ASSERT_TRUE(band.has_value());
                EXPECT_EQ(band->pixels(), canvas.image().pixels());
                EXPECT_EQ(band->pixels().format(), QImage::Format_ARGB32_Premultiplied);
            }
        }
    }
}

// --- quads between picture and view -------------------------------------------------------------------

TEST(RectangleDetectHelper, DistanceIsEuclidean)
{
    EXPECT_DOUBLE_EQ(zRectangleDetectHelper::distanceFromPoint({1, 2}, {4, 6}), 5.0);
    EXPECT_DOUBLE_EQ(zRectangleDetectHelper::distanceFromPoint({4, 6}, {1, 2}), 5.0);
    EXPECT_DOUBLE_EQ(zRectangleDetectHelper::distanceFromPoint({-1.5, 0}, {-1.5, 0}), 0.0);
}

TEST(RectangleDetectHelper, ACameraQuadMapsIntoTheLiveViewByAspectFill)
{
    // 1080 × 1920 in 375 × 520: both factors 375 ÷ 1080, y flipped, the height centred (cropped).
    const double s = 375.0 / 1080;
    const double dy = (520 - 1920 * s) * 0.5; // ≈ −73.3
    const zQuadrilateral quad({0, 1920}, {1080, 1920}, {0, 0}, {540, 960});
    const std::optional<zQuadrilateral> mapped = zRectangleDetectHelper::UIQuadTransformWithCIQuad(quad, {1080, 1920},
                                                                                                   {375, 520});
    ASSERT_TRUE(mapped.has_value());
    expectNear(*mapped, zQuadrilateral({0, dy}, {375, dy}, {0, 1920 * s + dy}, {187.5, 260}));
    EXPECT_EQ(quad, zQuadrilateral({0, 1920}, {1080, 1920}, {0, 0}, {540, 960}));

    for (const QSizeF& bad : {QSizeF(0, 1920), QSizeF(1080, kNaN), QSizeF(-1080, 1920), QSizeF(kInf, 1920)}) {
        SCOPED_TRACE(bad.width());
        EXPECT_FALSE(zRectangleDetectHelper::UIQuadTransformWithCIQuad(quad, bad, {375, 520}));
        EXPECT_FALSE(zRectangleDetectHelper::UIQuadTransformWithCIQuad(quad, {1080, 1920}, bad));
    }
}

TEST(RectangleDetectHelper, ImageViewMappingsNeedEveryArgumentAndRoundTrip)
{
    const zQuadrilateral quad({10, 90}, {190, 80}, {20, 5}, {180, 15});
    plat::ImageView view;
    view.setFrame({0, 0, 100, 100});
    view.setContentMode(plat::ContentMode::ScaleAspectFit);
    const Image picture(QImage(200, 100, QImage::Format_RGB32));

    // A 200 × 100 picture fitted into 100 × 100: scale 0.5, 25 points of margin above and below.
    const std::optional<zQuadrilateral> ui = zRectangleDetectHelper::UIQuadFromCIQuad(quad, picture, &view);
    ASSERT_TRUE(ui.has_value());
    expectNear(*ui, zQuadrilateral({5, 30}, {95, 35}, {10, 72.5}, {90, 67.5}));
    const std::optional<zQuadrilateral> back = zRectangleDetectHelper::CIQuadFromUIQuad(ui, picture, &view);
    ASSERT_TRUE(back.has_value());
    expectNear(*back, quad);

    // A picture stored 100 × 200 and seen turned a quarter clockwise (200 × 100), filling the view:
    // the stored (x, y) is (y, 100 − x) upright, (y, x) with y down, then 50 points to the left.
    const zQuadrilateral storedQuad({10, 190}, {90, 180}, {20, 5}, {80, 15});
    const Image turned(QImage(100, 200, QImage::Format_RGB32), 1.0, ImageOrientation::Right);
    view.setContentMode(plat::ContentMode::ScaleAspectFill);
    const std::optional<zQuadrilateral> turnedUi = zRectangleDetectHelper::UIQuadFromCIQuad(storedQuad, turned, &view);
    ASSERT_TRUE(turnedUi.has_value());
    expectNear(*turnedUi, zQuadrilateral({140, 10}, {130, 90}, {-45, 20}, {-35, 80}));
    const std::optional<zQuadrilateral> turnedBack = zRectangleDetectHelper::CIQuadFromUIQuad(turnedUi, turned, &view);
    ASSERT_TRUE(turnedBack.has_value());
    expectNear(*turnedBack, storedQuad);

    plat::ImageView empty; // no bounds: nothing to map into
    struct Case {
        const char* name;
        std::optional<zQuadrilateral> quad;
        Image image;
        const plat::ImageView* view;
    };
    const std::vector<Case> missing = {
        {"no quad", std::nullopt, picture, &view},
        {"no picture", quad, Image(), &view},
        {"no image view", quad, picture, nullptr},
        {"an image view of no size", quad, picture, &empty},
    };
    for (const Case& c : missing) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(zRectangleDetectHelper::UIQuadFromCIQuad(c.quad, c.image, c.view));
        EXPECT_FALSE(zRectangleDetectHelper::CIQuadFromUIQuad(c.quad, c.image, c.view));
    }
}

} // namespace
