/*
 * Checks app::ImageExtension's resizing, cap, circle-clipping, oval-clipping, scale-and-crop and
 * orientation helpers, mostly on solid-colour pictures made by picture(). The first test runs
 * under a 3x screen profile, so point sizes and pixel sizes differ by a factor of three.
 */
#include <gtest/gtest.h>

#include "Other/Category/ImageExtension.h"
#include "support/TestEnvironment.h"

namespace {

// Builds a w × h ARGB picture in one colour; the alpha channel lets the clipping tests see
// transparent corners.
plat::Image picture(int w, int h, QColor colour = Qt::red, qreal scale = 1)
{
    QImage pixels(w, h, QImage::Format_ARGB32);
    pixels.fill(colour);
    return plat::Image(pixels, scale);
}

TEST(ImageExtension, SizesAndScales)
{
    testenv::ScreenProfileScope screen(QStringLiteral("iphone-plus")); // 3x
    const plat::Image head = app::ImageExtension::imagetosize(picture(20, 20), QSizeF(35, 35));
    EXPECT_EQ(head.size(), QSizeF(35, 35));
    // At the 3x profile, 35 points become 35 × 3 = 105 pixels per side.
    EXPECT_EQ(head.pixels().size(), QSize(105, 105));

    const app::StretchableImage caps = app::ImageExtension::resizedImage(QStringLiteral("ordercheck"));
    EXPECT_EQ(caps.image.size(), QSizeF(20, 20));
    // Both caps are half of the 20-point picture, 20 / 2 = 10.
    EXPECT_EQ(caps.leftCapWidth, 10);
    EXPECT_EQ(caps.topCapHeight, 10);

    const plat::Image ring = app::ImageExtension::clipWithImageName(QStringLiteral("ordercheck"), 2, Qt::blue);
    // The test expects the 20-point ordercheck picture plus 2 on each side: 20 + 2·2 = 24.
    EXPECT_EQ(ring.size(), QSizeF(24, 24));
    EXPECT_EQ(ring.pixels().pixelColor(ring.pixels().width() / 2, 1), QColor(Qt::blue)) << "the ring";
    EXPECT_EQ(ring.pixels().pixelColor(0, 0).alpha(), 0) << "outside the circle";

    const plat::Image oval = app::ImageExtension::clipImage(picture(40, 20));
    // The corner of a 40 × 20 oval lies outside the ellipse, so it must be transparent.
    EXPECT_EQ(oval.pixels().pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(oval.pixels().pixelColor(oval.pixels().width() / 2, oval.pixels().height() / 2), QColor(Qt::red));
}

TEST(ImageExtension, ScalingAndCroppingKeepsTheCentreAndAnUprightPictureIsItsOwnUprightCopy)
{
    QImage wide(200, 100, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    for (int y = 0; y < 100; ++y)
        for (int x = 50; x < 150; ++x)
            wide.setPixelColor(x, y, Qt::green);
    // Filling 100 × 100 from 200 × 100 scales by max(100/200, 100/100) = 1 and crops 50 columns
    // from each side, which leaves exactly the green columns 50..149.
    const plat::Image square = app::ImageExtension::imageByScalingAndCroppingForSize(plat::Image(wide), QSizeF(100, 100));
    EXPECT_EQ(square.pixels().size(), QSize(100, 100));
    for (QPoint p : {QPoint(1, 1), QPoint(98, 98), QPoint(50, 50)})
        EXPECT_EQ(square.pixels().pixelColor(p), QColor(Qt::green)) << "the centre square remains";

    const plat::Image up = picture(10, 10);
    // An equal cacheKey shows that the same pixel data is handed back, not a redrawn copy.
    EXPECT_EQ(app::ImageExtension::fixOrientation(up).pixels().cacheKey(), up.pixels().cacheKey());
}

} // namespace
