/*
 * Tests app::ImageOrientationExtension's orientation corrections on a 60 × 40 grey picture whose
 * four corner pixels each have their own colour. The expected result in every case is the
 * picture's own uprightPixels(). Worked point mappings check the CI correction transform and that
 * the UI transform undoes it. Corner pixels are then followed through the transform for all eight
 * orientations. fixOrientation and normalizedImage are compared pixel by pixel, together with
 * their scale and size rules.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include <QImage>

#include "Capture/ImageOrientationExtension.h"

namespace {

using app::ImageOrientationExtension;
using plat::AffineTransform;
using plat::Image;
using plat::ImageOrientation;

// Opaque grey, so the corner colours stand out and a wrong mapping lands on grey.
constexpr QRgb kGrey = 0xFF808080;

// 60 × 40 stored pixels, grey, each corner pixel in its own colour.
QImage cornerPixels()
{
    // RGB32 matches the format that samePixels converts to, so pixels compare as exact QRgb
    // values.
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(kGrey);
    image.setPixel(0, 0, 0xFFFF0000);
    image.setPixel(59, 0, 0xFF00FF00);
    image.setPixel(0, 39, 0xFF0000FF);
    image.setPixel(59, 39, 0xFFFFFF00);
    return image;
}

struct Named {
    ImageOrientation orientation;
    const char* name;
};

// Each orientation carries a name for SCOPED_TRACE, so a failure says which case broke.
const std::vector<Named> kAllOrientations = {
    {ImageOrientation::Up, "Up"},
    {ImageOrientation::Down, "Down"},
    {ImageOrientation::Left, "Left"},
    {ImageOrientation::Right, "Right"},
    {ImageOrientation::UpMirrored, "UpMirrored"},
    {ImageOrientation::DownMirrored, "DownMirrored"},
    {ImageOrientation::LeftMirrored, "LeftMirrored"},
    {ImageOrientation::RightMirrored, "RightMirrored"},
};

// Equal sizes and pixels; on a difference, how many pixels differ and the first of them.
testing::AssertionResult samePixels(const QImage& actualImage, const QImage& expected)
{
    // The actual image is converted to RGB32 first, so an ARGB or otherwise formatted result still
    // compares value for value with the RGB32 expectation.
    const QImage actual = actualImage.convertToFormat(QImage::Format_RGB32);
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << "size " << actual.width() << "×" << actual.height() << ", expected "
                                           << expected.width() << "×" << expected.height();
    int differing = 0;
    QString first;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y) && differing++ == 0)
                first = QStringLiteral("(%1, %2): %3 instead of %4")
                            .arg(x)
                            .arg(y)
                            .arg(actual.pixel(x, y), 8, 16)
                            .arg(expected.pixel(x, y), 8, 16);
    if (differing == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " pixels differ, first " << first.toStdString();
}

bool isMirrored(ImageOrientation orientation)
{
    // Any orientation at or above UpMirrored counts as mirrored, so this depends on the enum's
    // declared order.
    return orientation >= ImageOrientation::UpMirrored;
}

TEST(ImageOrientationExtension, CIOrientationCorrectionWorkedNumbers)
{
    // Stored 60 × 40 at scale 1: upright 60 × 40 (down) or 40 × 60 (left, right).
    struct Case {
        ImageOrientation orientation;
        const char* name;
        QPointF point;
        QPointF expected;
    };
    // For Left, w is the upright width 40, so (10, 5) → (40 − 5, 10) = (35, 10). For Right, h is
    // the upright height 60, so (10, 5) → (5, 60 − 10) = (5, 50). For Down, (60 − 10, 40 − 5) =
    // (50, 35).
    const std::vector<Case> cases = {
        {ImageOrientation::Down, "Down: (w − x, h − y)", {10, 5}, {50, 35}},
        {ImageOrientation::Left, "Left: (w − y, x)", {10, 5}, {35, 10}},
        {ImageOrientation::Right, "Right: (y, h − x)", {10, 5}, {5, 50}},
        {ImageOrientation::Up, "Up: unchanged", {10, 5}, {10, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image(cornerPixels(), 1.0, c.orientation);
        const QPointF mapped = ImageOrientationExtension::zCIOrientationCorrectTransform(image).map(c.point);
        EXPECT_NEAR(mapped.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(mapped.y(), c.expected.y(), 1e-9);
        // The UI transform must invert the CI one, so the mapped point comes back to where it
        // started.
        const QPointF back = ImageOrientationExtension::zUIOrientationCorrectTransform(image).map(mapped);
        EXPECT_NEAR(back.x(), c.point.x(), 1e-9);
        EXPECT_NEAR(back.y(), c.point.y(), 1e-9);
    }
}

TEST(ImageOrientationExtension, CIOrientationCorrectionPutsEachStoredPixelWhereTheUprightPictureShowsIt)
{
    const QImage stored = cornerPixels();
    for (const Named& n : kAllOrientations) {
        SCOPED_TRACE(n.name);
        const Image image(stored, 1.0, n.orientation);
        const AffineTransform t = ImageOrientationExtension::zCIOrientationCorrectTransform(image);
        if (isMirrored(n.orientation)) {
            // The correction leaves the mirrored orientations alone.
            EXPECT_TRUE(t.isIdentity());
            continue;
        }
        const QImage upright = image.uprightPixels();
        // Each coloured corner pixel's centre, in the stored grid's CI space (origin bottom-left),
        // mapped into the upright picture's CI space, must be on the pixel of the same colour.
        for (const QPoint pixel : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 39), QPoint(59, 39)}) {
            // Flips y into bottom-left-origin space and takes the pixel centre: pixel (0, 0)
            // becomes (0.5, 39.5).
            const QPointF ci(pixel.x() + 0.5, stored.height() - pixel.y() - 0.5);
            const QPointF mapped = t.map(ci);
            const int x = static_cast<int>(std::floor(mapped.x()));
            // Flips back into the upright picture's top-down rows before indexing its pixels.
            const int y = static_cast<int>(std::floor(upright.height() - mapped.y()));
            // ASSERT stops this corner before an out-of-range pixel is read.
            ASSERT_TRUE(upright.valid(x, y)) << x << ", " << y;
            EXPECT_EQ(upright.pixel(x, y), stored.pixel(pixel)) << "stored pixel " << pixel.x() << ", " << pixel.y();
        }
    }
}

TEST(ImageOrientationExtension, FixOrientationAndNormalizedImageGiveTheUprightPixels)
{
    const QImage stored = cornerPixels();
    for (const Named& n : kAllOrientations) {
        SCOPED_TRACE(n.name);
        const Image image(stored, 1.0, n.orientation);
        const QImage expected = image.uprightPixels();

        // fixOrientation redraws at scale 1 and marks the result Up.
        const Image fixed = ImageOrientationExtension::fixOrientation(image);
        EXPECT_EQ(fixed.orientation(), ImageOrientation::Up);
        EXPECT_EQ(fixed.scale(), 1.0);
        EXPECT_TRUE(samePixels(fixed.pixels(), expected));

        const Image normalized = ImageOrientationExtension::normalizedImage(image);
        EXPECT_EQ(normalized.orientation(), ImageOrientation::Up);
        // normalizedImage keeps the picture's size in points, unlike fixOrientation, which resets
        // the scale.
        EXPECT_EQ(normalized.size(), image.size());
        EXPECT_TRUE(samePixels(normalized.pixels(), expected));
    }
}

TEST(ImageOrientationExtension, AnUprightPictureIsReturnedItself)
{
    const Image image(cornerPixels(), 2.0, ImageOrientation::Up);
    // With orientation Up, both calls hand back the same pixel data, whatever the scale.
    EXPECT_EQ(ImageOrientationExtension::fixOrientation(image).pixels().cacheKey(), image.pixels().cacheKey());
    EXPECT_EQ(ImageOrientationExtension::normalizedImage(image).pixels().cacheKey(), image.pixels().cacheKey());
    // The CI image keeps the stored 60 × 40 grid; a Left picture's upright 40 × 60 would show a
    // turn.
    EXPECT_EQ(ImageOrientationExtension::zCIImageFromUIImage(Image(cornerPixels(), 1.0, ImageOrientation::Left)).size(),
              QSize(60, 40)); // the stored grid, not turned
}

TEST(ImageOrientationExtension, ScaledPicturesKeepTheirPointSize)
{
    // At scale 2 the picture is 20 × 30 points when turned a quarter.
    const Image image(cornerPixels(), 2.0, ImageOrientation::Right);

    // The redraw is one pixel per point: trunc(w) × trunc(h) pixels at scale 1.
    const Image fixed = ImageOrientationExtension::fixOrientation(image);
    // 60 × 40 pixels at scale 2 are 30 × 20 points, which Right turns to 20 × 30; at one pixel per
    // point that gives 20 × 30 pixels.
    EXPECT_EQ(fixed.pixels().size(), QSize(20, 30));
    EXPECT_EQ(fixed.scale(), 1.0);
    // Of a picture in four coloured quadrants, each quadrant is seen where the upright picture has it.
    QImage quadrants(60, 40, QImage::Format_RGB32);
    const QRgb colours[2][2] = {{0xFFE02020, 0xFF20C020}, {0xFF2040E0, 0xFFF0D020}}; // [row][column]
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            quadrants.setPixel(x, y, colours[y / 20][x / 30]);
    const Image turned(quadrants, 2.0, ImageOrientation::Right);
    const QImage small = ImageOrientationExtension::fixOrientation(turned).pixels();
    const QImage upright = turned.uprightPixels();
    ASSERT_EQ(small.size(), QSize(20, 30));
    for (const QPointF f : {QPointF(0.25, 0.25), QPointF(0.75, 0.25), QPointF(0.25, 0.75), QPointF(0.75, 0.75)}) {
        SCOPED_TRACE(testing::Message() << f.x() << ", " << f.y());
        // The same fractions sample both pictures: (0.75, 0.75) reads small at (15, 22) and
        // upright at (30, 45).
        EXPECT_EQ(small.pixel(static_cast<int>(f.x() * 20), static_cast<int>(f.y() * 30)),
                  upright.pixel(static_cast<int>(f.x() * 40), static_cast<int>(f.y() * 60)));
    }

    // The normalised copy keeps the scale, so all the pixels.
    const Image normalized = ImageOrientationExtension::normalizedImage(image);
    EXPECT_EQ(normalized.scale(), 2.0);
    // At scale 2 the normalised copy holds all 40 × 60 upright pixels.
    EXPECT_TRUE(samePixels(normalized.pixels(), image.uprightPixels()));

    // Less than a point on a side: no pixels to draw into, no picture.
    const Image tiny(QImage(1, 3, QImage::Format_RGB32), 2.0, ImageOrientation::Down);
    // 1 × 3 pixels at scale 2 are 0.5 × 1.5 points; truncation gives a width of 0, so the result
    // is null.
    EXPECT_TRUE(ImageOrientationExtension::fixOrientation(tiny).isNull());
}

} // namespace
