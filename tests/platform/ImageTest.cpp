/*
 * Checks that plat::Image keeps its stored pixels untouched, reports its size in points (stored
 * pixels divided by the scale, with width and height swapped for sideways orientations), and turns
 * its pixels upright exactly as Qt's own rotations and mirrors would. It also checks that
 * storedRect finds the stored area behind any upright rectangle. The helpers build two kinds of
 * test pictures: one with a marked pixel in each corner, and one in which every pixel differs and
 * whose lines live in padded memory owned by the caller.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include <QTransform>

#include "platform/graphics/Image.h"

namespace {

using plat::Image;
using plat::ImageOrientation;

// The four corner colours differ from each other and from the grey fill, so each upright corner
// can be traced back to exactly one stored corner.
constexpr QRgb A = 0xFFFF0000; // stored top-left
constexpr QRgb B = 0xFF00FF00; // stored top-right
constexpr QRgb C = 0xFF0000FF; // stored bottom-left
constexpr QRgb D = 0xFFFFFF00; // stored bottom-right

// 6 × 4 pixels, grey, with one distinct colour in each corner pixel.
QImage cornerPixels()
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(0xFF808080);
    image.setPixel(0, 0, A);
    image.setPixel(5, 0, B);
    image.setPixel(0, 3, C);
    image.setPixel(5, 3, D);
    return image;
}

TEST(Image, EachOrientationTurnsTheSizeAndTheCornersAsTheCameraMeantThem)
{
    struct Case {
        ImageOrientation orientation;
        const char* name;
        // For example, 6 × 4 stored pixels at scale 2 give 3 × 2 points, and 2 × 3 points for the
        // four sideways orientations.
        QSizeF points; // at scale 2
        QRgb topLeft, topRight, bottomLeft, bottomRight;
    };
    const std::vector<Case> cases = {
        {ImageOrientation::Up, "Up", {3, 2}, A, B, C, D},
        {ImageOrientation::Down, "Down", {3, 2}, D, C, B, A},
        {ImageOrientation::Left, "Left", {2, 3}, B, D, A, C},
        {ImageOrientation::Right, "Right", {2, 3}, C, A, D, B},
        {ImageOrientation::UpMirrored, "UpMirrored", {3, 2}, B, A, D, C},
        {ImageOrientation::DownMirrored, "DownMirrored", {3, 2}, C, D, A, B},
        {ImageOrientation::LeftMirrored, "LeftMirrored", {2, 3}, A, C, B, D},
        {ImageOrientation::RightMirrored, "RightMirrored", {2, 3}, D, B, C, A},
    };
    const QImage stored = cornerPixels();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Image image(stored, 2.0, c.orientation);
        EXPECT_EQ(image.size(), c.points);
        EXPECT_EQ(image.pixels(), stored); // the stored pixels are kept as they are

        const QImage upright = image.uprightPixels();
        // Multiplying the points by the scale gives the upright size in pixels, so 2 × 3 points
        // become a 4 × 6 picture.
        ASSERT_EQ(upright.size(), (c.points * 2).toSize());
        const int right = upright.width() - 1;
        const int bottom = upright.height() - 1;
        EXPECT_EQ(upright.pixel(0, 0), c.topLeft);
        EXPECT_EQ(upright.pixel(right, 0), c.topRight);
        EXPECT_EQ(upright.pixel(0, bottom), c.bottomLeft);
        EXPECT_EQ(upright.pixel(right, bottom), c.bottomRight);
        // Only the corners moved: the rest is still grey.
        int coloured = 0;
        for (int y = 0; y < upright.height(); ++y)
            for (int x = 0; x < upright.width(); ++x)
                coloured += upright.pixel(x, y) != 0xFF808080;
        // Exactly four non-grey pixels shows that no corner was lost or copied twice.
        EXPECT_EQ(coloured, 4);
    }
}

TEST(Image, AScaleThatIsNoPositiveNumberCountsAsOne)
{
    // Zero, a negative number, NaN and infinity each fall back to a scale of 1.
    for (const qreal scale : {0.0, -2.0, std::numeric_limits<qreal>::quiet_NaN(), std::numeric_limits<qreal>::infinity()}) {
        SCOPED_TRACE(scale);
        const Image image(cornerPixels(), scale, ImageOrientation::Right);
        EXPECT_EQ(image.scale(), 1.0);
        // At scale 1 the Right turn swaps the 6 × 4 stored pixels into 4 × 6 points.
        EXPECT_EQ(image.size(), QSizeF(4, 6));
    }
    // With no orientation given, the size is not swapped: 6/3 by 4/3 points.
    EXPECT_EQ(Image(cornerPixels(), 3.0).size(), QSizeF(2, 4.0 / 3.0));
}

TEST(Image, ANullPictureHasNoSizeAndNoPixels)
{
    const Image image(QImage(), 2.0, ImageOrientation::Left);
    EXPECT_TRUE(image.isNull());
    EXPECT_EQ(image.size(), QSizeF(0, 0));
    EXPECT_TRUE(image.uprightPixels().isNull());
    EXPECT_TRUE(Image().isNull());
}

// Qt's own turns and flips, as the upright pixels were first made.
QImage turnedByQt(const QImage& pixels, ImageOrientation orientation)
{
    // turn rotates the whole picture clockwise by the given multiple of 90 degrees, so Left needs
    // 270 and Right needs 90.
    const auto turn = [&](int degrees) { return pixels.transformed(QTransform().rotate(degrees)); };
    switch (orientation) {
    case ImageOrientation::Up:
        return pixels;
    case ImageOrientation::Down:
        return turn(180);
    case ImageOrientation::Left:
        return turn(270);
    case ImageOrientation::Right:
        return turn(90);
    case ImageOrientation::UpMirrored:
        return pixels.mirrored(true, false);
    case ImageOrientation::DownMirrored:
        return pixels.mirrored(false, true);
    case ImageOrientation::LeftMirrored:
        // The mirrored sideways cases first turn by 90 degrees and then flip: horizontally for
        // LeftMirrored, vertically for RightMirrored.
        return turn(90).mirrored(true, false);
    case ImageOrientation::RightMirrored:
        return turn(90).mirrored(false, true);
    }
    // Reached only for a value outside the eight orientations, and gives a null picture.
    return {};
}

const ImageOrientation kAllOrientations[] = {
    ImageOrientation::Up,         ImageOrientation::Down,         ImageOrientation::Left,         ImageOrientation::Right,
    ImageOrientation::UpMirrored, ImageOrientation::DownMirrored, ImageOrientation::LeftMirrored, ImageOrientation::RightMirrored,
};

// Every pixel different, over several 64-pixel tiles and a part of one, with padding after
// each scan line.
QImage distinctPixels(QImage::Format format, std::vector<uchar>& memory)
{
    // The width is 150 = 2 × 64 + 22 and the height is 67 = 64 + 3, and each line has 12 bytes of
    // padding after its pixels.
    const int w = 150, h = 67, bytesPerLine = 4 * w + 12;
    memory.assign(size_t(bytesPerLine) * h, 0);
    // The QImage works directly on memory without copying it, so the caller's vector must outlive
    // every use of the returned picture.
    QImage image(memory.data(), w, h, bytesPerLine, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(x, y, (x * 7 + y) % 256, 128 + (x + y) % 128));
    return image;
}

TEST(Image, UprightPixelsAreQtsOwnTurnsAndFlipsPixelForPixel)
{
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_Grayscale8}) {
        std::vector<uchar> memory;
        // The greyscale picture is converted from an RGB32 one, and the conversion makes a new
        // picture with its own pixel memory.
        const QImage stored = format == QImage::Format_Grayscale8
            ? distinctPixels(QImage::Format_RGB32, memory).convertToFormat(format)
            : distinctPixels(format, memory);
        for (ImageOrientation orientation : kAllOrientations) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", orientation " << int(orientation));
            const QImage upright = Image(stored, 1.0, orientation).uprightPixels();
            const QImage expected = turnedByQt(stored, orientation);
            ASSERT_EQ(upright.size(), expected.size());
            EXPECT_EQ(upright.format(), expected.format());
            EXPECT_EQ(upright, expected);
        }
    }
}

TEST(Image, TheStoredRectangleHoldsThePixelsOfTheUprightOne)
{
    std::vector<uchar> memory;
    const QImage stored = distinctPixels(QImage::Format_RGB32, memory);
    for (ImageOrientation orientation : kAllOrientations) {
        const QImage upright = Image(stored, 1.0, orientation).uprightPixels();
        // The parts are a single pixel, an inner block, the whole picture, and a one-line strip
        // along the top edge.
        for (const QRect& part : {QRect(0, 0, 1, 1), QRect(3, 5, 40, 20), QRect(QPoint(), upright.size()), QRect(10, 0, 7, 1)}) {
            SCOPED_TRACE(testing::Message() << "orientation " << int(orientation) << ", " << part.x() << "," << part.y() << " "
                                            << part.width() << "x" << part.height());
            const QRect inStored = plat::storedRect(part, stored.size(), orientation);
            // Cropping the stored pixels at storedRect and then turning them upright must give the
            // same pixels as cropping the upright picture directly.
            EXPECT_EQ(Image(stored.copy(inStored), 1.0, orientation).uprightPixels(), upright.copy(part));
        }
    }
    // An empty upright rectangle maps to an empty stored one.
    EXPECT_TRUE(plat::storedRect(QRect(), stored.size(), ImageOrientation::Right).isEmpty());
}

} // namespace
