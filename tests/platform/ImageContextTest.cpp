/*
 * Checks plat::ImageContext, a drawing surface sized in points whose pixel canvas is the point
 * size times its scale, and the Image it hands back. The tests draw through painter(),
 * clipToRect() and drawImage() in point coordinates, then read the pixels of image(). They check
 * the canvas size and format, clipping, upright and smoothed drawing of pictures, and that each
 * image() is a snapshot. The fixture gives a transparent context, and painted() reports which of
 * its pixels were touched.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "QuadrantPicture.h"
#include "platform/graphics/ImageContext.h"

namespace {

using plat::Image;
using plat::ImageContext;
using plat::ImageOrientation;

TEST(ImageContext, TheCanvasHasTheSizeInPointsTimesTheScaleInPixels)
{
    // One constructor call and what it must produce: the pixel size, the format chosen by opacity,
    // and the colour every pixel starts with.
    struct Case {
        QSizeF points;
        qreal scale;
        bool opaque;
        QSize pixels;
        QImage::Format format;
        QRgb start;
    };
    // 10.25 × 2 = 20.5 becomes 21 pixels. 100 / 3 × 3 slightly exceeds 100 yet still gives 100, so
    // a floating-point excess must not add a pixel. A scale of 0 is treated as 1.
    const std::vector<Case> cases = {
        {{100, 140}, 2, false, {200, 280}, QImage::Format_ARGB32_Premultiplied, 0x00000000},
        {{100, 140}, 3, true, {300, 420}, QImage::Format_RGB32, 0xFF000000},
        {{10.25, 6}, 2, false, {21, 12}, QImage::Format_ARGB32_Premultiplied, 0x00000000}, // rounded up
        {{100.0 / 3.0, 10}, 3, false, {100, 30}, QImage::Format_ARGB32_Premultiplied, 0x00000000}, // 100.00000000000001
        {{7, 5}, 0, true, {7, 5}, QImage::Format_RGB32, 0xFF000000}, // no scale counts as 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points.width() << "x" << c.points.height() << " @" << c.scale);
        ImageContext context(c.points, c.opaque, c.scale);
        const Image image = context.image();
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.pixels().size(), c.pixels);
        EXPECT_EQ(image.pixels().format(), c.format);
        EXPECT_EQ(image.scale(), c.scale > 0 ? c.scale : 1.0);
        EXPECT_EQ(image.orientation(), ImageOrientation::Up);
        // The size in points is recomputed from the pixels, so 21 × 12 pixels at scale 2 report
        // 10.5 × 6, not the 10.25 asked for.
        EXPECT_EQ(image.size(), QSizeF(c.pixels) / image.scale());
        // The bottom-right pixel is never drawn on, so it shows the starting fill: transparent, or
        // opaque black for an opaque context.
        EXPECT_EQ(image.pixels().pixel(c.pixels.width() - 1, c.pixels.height() - 1), c.start);
    }
}

TEST(ImageContext, AnEmptyContextDrawsNothingAndGivesNoPicture)
{
    // Zero and negative sizes give no canvas. Clipping and drawing on it must then do nothing, and
    // image() must be null.
    for (const QSizeF& size : {QSizeF(0, 0), QSizeF(0, 10), QSizeF(-5, 10)}) {
        ImageContext context(size, false, 2);
        context.clipToRect(QRectF(0, 0, 1, 1));
        context.drawImage(Image(quadrants::picture(4, 4)), QRectF(0, 0, 1, 1));
        EXPECT_TRUE(context.image().isNull());
    }
}

// A 10 × 6-point context at scale 2: 20 × 12 pixels, one pixel is half a point.
class ImageContextAtScaleTwo : public testing::Test {
protected:
    ImageContext context{QSizeF(10, 6), false, 2.0};

    // The pixels that are not transparent, as a rectangle (empty when there are none) and their count.
    static std::pair<QRect, int> painted(const QImage& pixels)
    {
        // Uniting one-pixel rectangles grows bounds to the smallest rectangle holding every pixel
        // with non-zero alpha. A default QRect is empty, so a blank canvas gives an empty
        // rectangle and a count of 0.
        QRect bounds;
        int count = 0;
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                if (qAlpha(pixels.pixel(x, y)) != 0) {
                    bounds |= QRect(x, y, 1, 1);
                    ++count;
                }
        return {bounds, count};
    }
};

TEST_F(ImageContextAtScaleTwo, DrawingIsInPoints)
{
    context.painter().fillRect(QRectF(2, 1, 3, 2), Qt::red);
    const auto [bounds, count] = painted(context.image().pixels());
    // The point rectangle (2, 1, 3, 2) doubles to pixels (4, 2, 6, 4), 6 × 4 = 24, with its point
    // edges falling exactly on pixel edges.
    EXPECT_EQ(bounds, QRect(4, 2, 6, 4));
    EXPECT_EQ(count, 24); // the whole rectangle, nothing half-covered
}

TEST_F(ImageContextAtScaleTwo, ClipsLimitLaterDrawingAndNarrowEachOther)
{
    context.painter().fillRect(QRectF(0, 5, 1, 1), Qt::blue); // before any clip: stays
    // The two clips intersect to points (2, 0, 3, 3), which is pixels (4, 0, 6, 6), 36 red pixels.
    // The earlier blue point is 2 × 2 pixels at (0, 10), giving 40 in all.
    context.clipToRect(QRectF(0, 0, 5, 6));
    context.clipToRect(QRectF(2, 0, 10, 3));
    context.painter().fillRect(QRectF(0, 0, 10, 6), Qt::red);

    const QImage pixels = context.image().pixels();
    EXPECT_EQ(painted(pixels).second, 6 * 6 + 2 * 2);
    EXPECT_EQ(pixels.pixel(4, 0), 0xFFFF0000);
    EXPECT_EQ(pixels.pixel(9, 5), 0xFFFF0000);
    EXPECT_EQ(qAlpha(pixels.pixel(10, 0)), 0); // outside the first clip
    EXPECT_EQ(qAlpha(pixels.pixel(3, 0)), 0); // outside the second clip
    EXPECT_EQ(qAlpha(pixels.pixel(4, 6)), 0);
    EXPECT_EQ(pixels.pixel(0, 11), 0xFF0000FF);
}

TEST_F(ImageContextAtScaleTwo, PicturesAreDrawnUprightAndStretchedOverTheRectangle)
{
    // Stored landscape 40 × 20 pixels, seen turned a quarter clockwise: 20 × 40, the stored
    // bottom-left quadrant at the top left.
    const Image picture(quadrants::picture(40, 20), 1.0, ImageOrientation::Right);
    // Half a point is one pixel, so the rectangle covers pixels x 2 to 17 and y 0 to 11. The
    // samples at x 5 and 14, y 3 and 9 lie inside its four quarters.
    context.drawImage(picture, QRectF(1, 0, 8, 6)); // 16 × 12 pixels from x = 2

    const QImage pixels = context.image().pixels();
    EXPECT_EQ(painted(pixels).first, QRect(2, 0, 16, 12));
    EXPECT_TRUE(quadrants::near(pixels.pixel(5, 3), quadrants::kBottomLeft, 2));
    EXPECT_TRUE(quadrants::near(pixels.pixel(14, 3), quadrants::kTopLeft, 2));
    EXPECT_TRUE(quadrants::near(pixels.pixel(5, 9), quadrants::kBottomRight, 2));
    EXPECT_TRUE(quadrants::near(pixels.pixel(14, 9), quadrants::kTopRight, 2));
}

TEST(ImageContext, StretchedPicturesAreSmoothed)
{
    // Two pixels, black and white, stretched over 100 points: the middle is a blend, not a step.
    QImage twoPixels(2, 1, QImage::Format_RGB32);
    twoPixels.setPixel(0, 0, 0xFF000000);
    twoPixels.setPixel(1, 0, 0xFFFFFFFF);
    ImageContext context(QSizeF(100, 1), true, 1.0);
    context.drawImage(Image(twoPixels), QRectF(0, 0, 100, 1));
    const QImage pixels = context.image().pixels();
    // Near the ends the colour is the source pixel's own, exactly 0 and 255. Pixel 50 must lie
    // between 60 and 200, which nearest-pixel scaling would not give.
    EXPECT_EQ(qGray(pixels.pixel(2, 0)), 0);
    EXPECT_EQ(qGray(pixels.pixel(97, 0)), 255);
    const int middle = qGray(pixels.pixel(50, 0));
    EXPECT_GT(middle, 60);
    EXPECT_LT(middle, 200);
}

TEST_F(ImageContextAtScaleTwo, TheImageIsASnapshotThatLaterDrawingLeavesAlone)
{
    context.painter().fillRect(QRectF(0, 0, 1, 1), Qt::red);
    // The snapshot holds the 2 × 2 red pixels of the first point. The later blue fill over the
    // whole canvas changes only what a new image() returns.
    const Image first = context.image();
    context.painter().fillRect(QRectF(0, 0, 10, 6), Qt::blue);
    EXPECT_EQ(painted(first.pixels()).second, 4);
    EXPECT_EQ(first.pixels().pixel(0, 0), 0xFFFF0000);
    EXPECT_EQ(context.image().pixels().pixel(0, 0), 0xFF0000FF);
}

} // namespace
