#include <gtest/gtest.h>

#include <QImage>

#include "platform/capture/SampleBuffer.h"
#include "platform/graphics/ImageCodec.h"
#include "support/ExifFixture.h"

using plat::SampleBuffer;

namespace {

// A 40 × 20 landscape grid, red on the left half and blue on the right.
QByteArray landscapeJpeg()
{
    QImage grid(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x)
            grid.setPixel(x, y, x < 20 ? qRgb(220, 20, 20) : qRgb(20, 20, 220));
    return plat::ImageCodec::encodeJpeg(grid, 0.95);
}

} // namespace

TEST(SampleBuffer, KindsAndValidity)
{
    const QByteArray jpeg = landscapeJpeg();
    const SampleBuffer still = SampleBuffer::fromJpegStill(jpeg);
    EXPECT_TRUE(still.isValid());
    EXPECT_TRUE(still.isStill());
    EXPECT_EQ(SampleBuffer::jpegStillImageNSDataRepresentation(still), jpeg);
    EXPECT_TRUE(still.imageBuffer().isNull());

    QImage pixels(8, 4, QImage::Format_RGB888);
    pixels.fill(Qt::green);
    const SampleBuffer frame = SampleBuffer::fromPixelBuffer(pixels);
    EXPECT_TRUE(frame.isValid());
    EXPECT_FALSE(frame.isStill());
    EXPECT_EQ(frame.imageBuffer().format(), QImage::Format_ARGB32);
    EXPECT_TRUE(SampleBuffer::jpegStillImageNSDataRepresentation(frame).isEmpty());
    EXPECT_TRUE(frame.stillPixels().isNull());

    for (const SampleBuffer& invalid : {SampleBuffer(), SampleBuffer::fromJpegStill({}), SampleBuffer::fromPixelBuffer({})}) {
        EXPECT_FALSE(invalid.isValid());
        EXPECT_TRUE(invalid.stillPixels().isNull());
    }
    EXPECT_TRUE(SampleBuffer::fromJpegStill("not a picture").stillPixels().isNull());
}

// The stored grid, as the sensor wrote it: an orientation tag (6: turn a quarter clockwise to
// view) is not applied.
TEST(SampleBuffer, StillPixelsAreTheStoredGrid)
{
    const SampleBuffer still = SampleBuffer::fromJpegStill(testsupport::withExifOrientation(landscapeJpeg(), 6));
    const QImage pixels = still.stillPixels();
    ASSERT_EQ(pixels.size(), QSize(40, 20));
    EXPECT_GT(qRed(pixels.pixel(5, 10)), 150);
    EXPECT_GT(qBlue(pixels.pixel(35, 10)), 150);
}

// The search on a still and the picture made from it read the same decoded pixels: the still is
// decoded once, whichever copy of the buffer asks first.
TEST(SampleBuffer, StillIsDecodedOnceForAllCopies)
{
    const SampleBuffer still = SampleBuffer::fromJpegStill(landscapeJpeg());
    const SampleBuffer copy = still;
    const QImage first = copy.stillPixels();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(still.stillPixels().constBits(), first.constBits());
    EXPECT_EQ(copy.stillPixels().constBits(), first.constBits());

    // Another buffer of the same bytes decodes on its own.
    EXPECT_NE(SampleBuffer::fromJpegStill(SampleBuffer::jpegStillImageNSDataRepresentation(still)).stillPixels().constBits(),
              first.constBits());
}
