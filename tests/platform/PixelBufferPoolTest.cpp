#include <gtest/gtest.h>

#include <QImage>

#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/PixelBufferPool.h"

// Large pictures' memory kept for the next picture of their size.

namespace {

TEST(PixelBufferPoolTest, AReleasedPictureLendsItsMemoryToTheNextOfItsSize)
{
    const QSize size(1024, 768);
    const uchar* first = nullptr;
    const uchar* second = nullptr;
    {
        QImage picture = plat::pooledImage(size, QImage::Format_RGB32);
        ASSERT_FALSE(picture.isNull());
        picture.fill(Qt::red);
        first = picture.constBits();
        const QImage copy = picture; // shared: the memory stays lent out while a copy lives
        picture = QImage();
        const QImage other = plat::pooledImage(size, QImage::Format_RGB32);
        second = other.constBits();
        EXPECT_NE(second, first);
        EXPECT_EQ(copy.pixel(5, 5), QColor(Qt::red).rgb());
    }
    const QImage again = plat::pooledImage(size, QImage::Format_ARGB32);
    EXPECT_TRUE(again.constBits() == first || again.constBits() == second);
    EXPECT_EQ(again.size(), size);
    EXPECT_EQ(again.bytesPerLine(), 4 * size.width());
    EXPECT_TRUE(plat::pooledImage(QSize(0, 10), QImage::Format_RGB32).isNull());
    EXPECT_TRUE(plat::pooledImage(QSize(40000, 10), QImage::Format_RGB32).isNull());
}

TEST(PixelBufferPoolTest, AStillDecodedAgainReusesTheMemoryOfTheLastDecoding)
{
    // A size no other test uses, so that the pool holds one buffer of it.
    QImage picture(1111, 999, QImage::Format_RGB32);
    picture.fill(QColor(20, 140, 60));
    const QByteArray jpeg = plat::ImageCodec::encodeJpeg(picture, 0.9);
    const uchar* first = nullptr;
    {
        const QImage decoded = plat::ImageCodec::decodeStoredPixels(jpeg);
        ASSERT_EQ(decoded.size(), picture.size());
        first = decoded.constBits();
    }
    const QImage again = plat::ImageCodec::decodeStoredPixels(jpeg);
    EXPECT_EQ(again.constBits(), first);
    EXPECT_EQ(again.format(), QImage::Format_RGB32);
    EXPECT_LE(std::abs(qGreen(again.pixel(500, 500)) - 140), 2);
}

} // namespace
