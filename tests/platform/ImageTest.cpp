#include <gtest/gtest.h>

#include <limits>

#include "platform/graphics/Image.h"

namespace {

using plat::Image;
using plat::ImageOrientation;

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
        EXPECT_EQ(coloured, 4);
    }
}

TEST(Image, AScaleThatIsNoPositiveNumberCountsAsOne)
{
    for (const qreal scale : {0.0, -2.0, std::numeric_limits<qreal>::quiet_NaN(), std::numeric_limits<qreal>::infinity()}) {
        SCOPED_TRACE(scale);
        const Image image(cornerPixels(), scale, ImageOrientation::Right);
        EXPECT_EQ(image.scale(), 1.0);
        EXPECT_EQ(image.size(), QSizeF(4, 6));
    }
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

} // namespace
