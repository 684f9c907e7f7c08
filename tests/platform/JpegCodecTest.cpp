#include <gtest/gtest.h>

#include <cstdlib>

#include <QBuffer>
#include <QRandomGenerator>

#include "platform/graphics/JpegCodec.h"

namespace {

using plat::JpegCodec::decode;
using plat::JpegCodec::encode;

// A picture with detail at every scale, so that the quality shows in the size.
QImage detailedPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 7 + int(random.bounded(60))) % 256, (y * 5 + int(random.bounded(60))) % 256,
                                      (x ^ y) % 256));
    return image;
}

// The mean difference of the colour channels of two pictures of the same size.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * a.width() * a.height());
}

TEST(JpegCodec, EncodesAJpegThatDecodesToThePictureAndShrinksWithTheQuality)
{
    const QImage picture = detailedPicture(320, 240);
    const QByteArray best = encode(picture, 1.0);
    ASSERT_FALSE(best.isEmpty());
    EXPECT_TRUE(best.startsWith("\xFF\xD8\xFF")); // the JPEG start-of-image marker

    const QImage decoded = decode(best);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.size(), picture.size());
    // At quality 1.0 the colours of a smooth picture come back close to the original.
    QImage smooth(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < smooth.height(); ++y)
        for (int x = 0; x < smooth.width(); ++x)
            smooth.setPixel(x, y, qRgb(x * 255 / 319, y * 255 / 239, 200 - (x + y) / 4));
    const QImage smoothBack = decode(encode(smooth, 1.0));
    ASSERT_EQ(smoothBack.size(), smooth.size());
    EXPECT_LT(meanDifference(smooth, smoothBack), 0.6); // about 0.47 at 1.0, 0.71 at 0.8

    qsizetype previous = best.size();
    for (const double quality : {0.8, 0.5, 0.1}) {
        SCOPED_TRACE(quality);
        const QByteArray data = encode(picture, quality);
        EXPECT_LT(data.size(), previous);
        previous = data.size();
    }
    // Out-of-range qualities are clamped to the ends of the scale.
    EXPECT_EQ(encode(picture, 1.7), best);
    EXPECT_EQ(encode(picture, -2), encode(picture, 0.0));
}

TEST(JpegCodec, NothingInGivesNothingOut)
{
    EXPECT_TRUE(encode(QImage(), 1.0).isEmpty());
    EXPECT_TRUE(decode(QByteArray()).isNull());
    EXPECT_TRUE(decode(QByteArray("not a picture at all")).isNull());
    const QByteArray png = [] {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        QImage(4, 4, QImage::Format_RGB32).save(&buffer, "PNG");
        return data;
    }();
    EXPECT_TRUE(decode(png).isNull()); // data of another format is not a JPEG
}

TEST(JpegCodec, TransparentAreasComeOutBlack)
{
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(qRgba(255, 255, 255, 0)); // white, but fully transparent
    const QImage decoded = decode(encode(picture, 1.0));
    ASSERT_FALSE(decoded.isNull());
    EXPECT_LE(qRed(decoded.pixel(8, 8)), 8);
    EXPECT_LE(qGreen(decoded.pixel(8, 8)), 8);
    EXPECT_LE(qBlue(decoded.pixel(8, 8)), 8);
}

} // namespace
