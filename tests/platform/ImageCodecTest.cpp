/*
 * Checks plat::ImageCodec end to end. Pictures are built in memory, encoded as JPEG or PNG,
 * decoded again and compared by size, pixels, scale and orientation. Qt's own writer and the Exif
 * fixture supply inputs the codec is not asked to make itself. The JPEG tests cover quality
 * ordering and clamping, transparency, Exif orientation in both byte orders, the header probe that
 * accepts or rejects a byte stream, and decoding a rectangle of the stored pixels. JPEG colours
 * are checked through the quadrant helpers with a tolerance, since JPEG is lossy, while PNG pixels
 * are compared exactly.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include <QBuffer>
#include <QImageWriter>
#include <QRandomGenerator>

#include "QuadrantPicture.h"
#include "platform/graphics/ImageCodec.h"
#include "support/ExifFixture.h"

namespace {

using plat::Image;
using plat::ImageOrientation;
namespace codec = plat::ImageCodec;

// A picture with detail at every scale, so that the quality shows in the size.
QImage detailedPicture(int width, int height)
{
    // Random offsets of up to 59 on top of the gradients give fine detail. The fixed seed 7 makes
    // the picture, and so every encoded size, the same on each run.
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 7 + int(random.bounded(60))) % 256, (y * 5 + int(random.bounded(60))) % 256, (x ^ y) % 256));
    return image;
}

// The mean difference of the colour channels of two pictures of the same size.
double meanDifference(const QImage& a, const QImage& b)
{
    // Each channel of each pixel adds its absolute difference, so the sum is divided by three
    // times the pixel count; a 2 × 1 pair differing by 6 in one channel gives 6 / 6 = 1. It reads
    // b at a's coordinates, so b must be at least as large as a.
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

// Encodes through Qt's QImageWriter rather than the codec, at quality 90, to produce inputs such
// as BMP, progressive and grey JPEGs. A failed write is reported as a test failure with the
// writer's message.
QByteArray encodeWith(const QImage& image, const char* format, bool progressive = false)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setProgressiveScanWrite(progressive);
    writer.setQuality(90);
    EXPECT_TRUE(writer.write(image)) << qPrintable(writer.errorString());
    return data;
}

using testsupport::withExifOrientation;

ImageOrientation orientationOfExif(int tag)
{
    // Maps the Exif orientation tag numbers 1 to 8 to the library's orientations. at() throws
    // std::out_of_range for any other tag, so callers pass only 1 to 8.
    static const std::map<int, ImageOrientation> table = {
        {1, ImageOrientation::Up},
        {2, ImageOrientation::UpMirrored},
        {3, ImageOrientation::Down},
        {4, ImageOrientation::DownMirrored},
        {5, ImageOrientation::LeftMirrored},
        {6, ImageOrientation::Right},
        {7, ImageOrientation::RightMirrored},
        {8, ImageOrientation::Left},
    };
    return table.at(tag);
}

// --- JPEG ---------------------------------------------------------------------------------------

TEST(ImageCodec, JpegDecodesToThePictureAndShrinksWithTheQuality)
{
    const QImage picture = detailedPicture(320, 240);
    // The quality 1.0 output is the reference: it is the first size in the shrinking chain below
    // and the bytes that clamped qualities must reproduce exactly.
    const QByteArray best = codec::encodeJpeg(picture, 1.0);
    ASSERT_FALSE(best.isEmpty());
    EXPECT_TRUE(best.startsWith("\xFF\xD8\xFF")); // the JPEG start-of-image marker

    const Image decoded = codec::decode(best);
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.pixels().size(), picture.size());
    EXPECT_EQ(decoded.scale(), 1.0);
    EXPECT_EQ(decoded.orientation(), ImageOrientation::Up);
    // At quality 1.0 the colours of a smooth picture come back close to the original.
    QImage smooth(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < smooth.height(); ++y)
        for (int x = 0; x < smooth.width(); ++x)
            smooth.setPixel(x, y, qRgb(x * 255 / 319, y * 255 / 239, 200 - (x + y) / 4));
    const QImage smoothBack = codec::decode(codec::encodeJpeg(smooth, 1.0)).pixels();
    ASSERT_EQ(smoothBack.size(), smooth.size());
    EXPECT_LT(meanDifference(smooth, smoothBack), 0.6); // about 0.47 at 1.0, 0.71 at 0.8

    // Each lower quality must give strictly fewer bytes than the one before it, in the order 1.0,
    // 0.8, 0.5, 0.1.
    qsizetype previous = best.size();
    for (const double quality : {0.8, 0.5, 0.1}) {
        SCOPED_TRACE(quality);
        const QByteArray data = codec::encodeJpeg(picture, quality);
        EXPECT_LT(data.size(), previous);
        previous = data.size();
    }
    // Out-of-range qualities are clamped to the ends of the scale.
    EXPECT_EQ(codec::encodeJpeg(picture, 1.7), best);
    EXPECT_EQ(codec::encodeJpeg(picture, -2), codec::encodeJpeg(picture, 0.0));
}

TEST(ImageCodec, TransparentAreasComeOutBlackInAJpeg)
{
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(qRgba(255, 255, 255, 0)); // white, but fully transparent
    // Even at the highest quality the alpha channel is dropped. The centre pixel must be near
    // opaque black, within the 8 passed to quadrants::near, not near the white stored under the
    // transparency.
    const QImage decoded = codec::decode(codec::encodeJpeg(picture, 1.0)).pixels();
    ASSERT_FALSE(decoded.isNull());
    EXPECT_TRUE(quadrants::near(decoded.pixel(8, 8), 0xFF000000, 8));
}

// --- PNG ----------------------------------------------------------------------------------------

TEST(ImageCodec, PngKeepsEveryPixelAndItsTransparency)
{
    // The alpha expression wraps at 256, so alpha runs from fully transparent at (0, 0) to 24 at
    // (6, 4), with larger values in between. The colour channels stay within 0 to 255, reaching
    // 216, 240 and 75 at their extremes.
    QImage picture(7, 5, QImage::Format_ARGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            picture.setPixel(x, y, qRgba(x * 36, y * 60, 255 - x * 30, (x * 40 + y * 10) % 256));
    const QByteArray png = codec::encodePng(picture);
    ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1A\n"));
    const Image decoded = codec::decode(png);
    ASSERT_FALSE(decoded.isNull());
    // Converting to ARGB32 first makes the comparison about pixel values alone, whatever format
    // the decoder returns.
    EXPECT_EQ(decoded.pixels().convertToFormat(QImage::Format_ARGB32), picture);
}

// --- Both ---------------------------------------------------------------------------------------

TEST(ImageCodec, PicturesAreWrittenUpright)
{
    // Stored 6 × 4, with its eight orientations: the PNG holds exactly the upright pixels.
    QImage stored(6, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            stored.setPixel(x, y, qRgb(x * 40, y * 60, 100));
    // Each orientation is applied while encoding, so the decoded PNG equals uprightPixels()
    // exactly. The scale of 2.0 is not carried into the data.
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE(tag);
        const Image image(stored, 2.0, orientationOfExif(tag));
        const Image back = codec::decode(codec::encodePng(image));
        EXPECT_EQ(back.pixels().convertToFormat(QImage::Format_RGB32), image.uprightPixels());
        EXPECT_EQ(back.scale(), 1.0); // the data has pixels, not points
    }
    // A JPEG of a picture taken with the camera turned: 20 × 40 upright, the stored bottom-left
    // quadrant at the top left, and no orientation tag that would turn it a second time.
    const Image turned(quadrants::picture(40, 20), 1.0, ImageOrientation::Right);
    const QByteArray jpeg = codec::encodeJpeg(turned, 1.0);
    // The orientation is already applied to the pixels, so the bytes "Exif" must not occur
    // anywhere in the JPEG.
    EXPECT_EQ(jpeg.indexOf("Exif"), -1);
    const QImage back = codec::decode(jpeg).pixels();
    // Turning the 40 × 20 stored picture a quarter clockwise gives 20 × 40. Each quadrant sample
    // allows 10 for JPEG loss.
    ASSERT_EQ(back.size(), QSize(20, 40));
    EXPECT_TRUE(quadrants::near(quadrants::at(back, 0.25, 0.25), quadrants::kBottomLeft, 10));
    EXPECT_TRUE(quadrants::near(quadrants::at(back, 0.75, 0.25), quadrants::kTopLeft, 10));
    EXPECT_TRUE(quadrants::near(quadrants::at(back, 0.25, 0.75), quadrants::kBottomRight, 10));
    EXPECT_TRUE(quadrants::near(quadrants::at(back, 0.75, 0.75), quadrants::kTopRight, 10));
}

TEST(ImageCodec, AJpegIsDecodedUprightByItsExifOrientation)
{
    const QByteArray plain = codec::encodeJpeg(quadrants::picture(48, 32), 1.0);
    // The untagged JPEG is decoded once to get the stored pixels as the encoder left them. The
    // expected upright images below then carry the same JPEG loss, so a tolerance of 4 is enough.
    const QImage stored = codec::decode(plain).pixels();
    ASSERT_EQ(stored.size(), QSize(48, 32));
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE(tag);
        const QByteArray tagged = withExifOrientation(plain, tag);
        const Image decoded = codec::decode(tagged);
        ASSERT_FALSE(decoded.isNull());
        // Decoding applies the tag to the pixels, so the result reports Up whatever the tag.
        EXPECT_EQ(decoded.orientation(), ImageOrientation::Up);
        // The probe reports the tag the decoder applies, in either byte order.
        ASSERT_TRUE(codec::probeJpeg(tagged));
        EXPECT_EQ(codec::probeJpeg(tagged)->orientation, orientationOfExif(tag));
        EXPECT_EQ(codec::probeJpeg(withExifOrientation(plain, tag, true))->orientation, orientationOfExif(tag));
        // Both byte orders must give pixel-for-pixel the same decoded picture.
        EXPECT_EQ(codec::decode(withExifOrientation(plain, tag, true)).pixels(), decoded.pixels());
        // The decoder's reading of the tag and the picture's own orientation agree.
        const QImage expected = Image(stored, 1.0, orientationOfExif(tag)).uprightPixels();
        ASSERT_EQ(decoded.pixels().size(), expected.size());
        for (const double fx : {0.25, 0.75})
            for (const double fy : {0.25, 0.75})
                EXPECT_TRUE(quadrants::near(quadrants::at(decoded.pixels(), fx, fy), quadrants::at(expected, fx, fy), 4))
                    << "at " << fx << ", " << fy;
    }
    // The two turns cameras write, spelt out: 6 is a quarter clockwise, 8 a quarter counter-clockwise.
    const QImage six = codec::decode(withExifOrientation(plain, 6)).pixels();
    // Tag 6 turns the stored 48 × 32 picture into 32 × 48, with the stored bottom-left quadrant at
    // the top left and the stored top-left at the top right. Tag 8 puts the stored top-right at
    // the top left and the stored top-left at the bottom left.
    ASSERT_EQ(six.size(), QSize(32, 48));
    EXPECT_TRUE(quadrants::near(quadrants::at(six, 0.25, 0.25), quadrants::kBottomLeft, 10));
    EXPECT_TRUE(quadrants::near(quadrants::at(six, 0.75, 0.25), quadrants::kTopLeft, 10));
    const QImage eight = codec::decode(withExifOrientation(plain, 8)).pixels();
    ASSERT_EQ(eight.size(), QSize(32, 48));
    EXPECT_TRUE(quadrants::near(quadrants::at(eight, 0.25, 0.25), quadrants::kTopRight, 10));
    EXPECT_TRUE(quadrants::near(quadrants::at(eight, 0.25, 0.75), quadrants::kTopLeft, 10));
}

TEST(ImageCodec, NothingInGivesNothingOut)
{
    // Null pictures, given as a QImage or as an Image, encode to an empty byte array.
    EXPECT_TRUE(codec::encodeJpeg(QImage(), 1.0).isEmpty());
    EXPECT_TRUE(codec::encodeJpeg(Image(), 1.0).isEmpty());
    EXPECT_TRUE(codec::encodePng(QImage()).isEmpty());
    EXPECT_TRUE(codec::encodePng(Image()).isEmpty());

    const QImage small = quadrants::picture(8, 8);
    // Each entry must decode to a null Image: empty data, text, a BMP that Qt wrote correctly, a
    // JPEG truncated to its first 200 bytes, and a PNG with its second half removed.
    const std::vector<std::pair<const char*, QByteArray>> unreadable = {
        {"no data", QByteArray()},
        {"text", QByteArray("not a picture at all")},
        {"BMP", encodeWith(small, "bmp")},
        {"a JPEG cut after its headers", codec::encodeJpeg(small, 1.0).left(200)},
        {"a PNG cut in half", codec::encodePng(small).chopped(codec::encodePng(small).size() / 2)},
    };
    for (const auto& [name, data] : unreadable) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(codec::decode(data).isNull());
    }
}

// --- Probe --------------------------------------------------------------------------------------

TEST(ImageCodec, TheProbeReadsTheFrameOfJpegsAPdfCanHoldAndTurnsAwayTheRest)
{
    const QImage colour = quadrants::picture(33, 17);
    const QByteArray baseline = encodeWith(colour, "jpeg");
    // The offsets below follow the JPEG frame header after this marker: length at +2, sample
    // precision at +4, height at +5, width at +7 and component count at +9.
    const qsizetype sof = baseline.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    // The length is 8 bytes plus 3 per component, 8 + 3 × 3 = 17, which confirms three components
    // before any patching.
    ASSERT_EQ(baseline.mid(sof + 2, 2), QByteArray("\x00\x11", 2)); // 3 components: 17 bytes
    // Cut halfway through the coded data of the (only) scan.
    const auto cutInScan = [](const QByteArray& jpeg) {
        // The cut lands halfway between the scan marker and the end of the data. The headers and
        // frame stay intact, but the end marker is gone.
        const qsizetype scan = jpeg.indexOf("\xFF\xDA");
        EXPECT_GT(scan, 0);
        return jpeg.left((scan + jpeg.size()) / 2);
    };
    // Overwrites bytes of a copy of the baseline, starting at offset. The baseline itself stays
    // unchanged for the other cases.
    const auto patched = [&](qsizetype offset, std::initializer_list<uchar> bytes) {
        QByteArray data = baseline;
        for (const uchar b : bytes)
            data[offset++] = char(b);
        return data;
    };

    // An APP1 segment that ends like a JPEG of its own (as an Exif thumbnail does), before the frame.
    const QByteArray withThumbnailEnd = QByteArray(baseline).insert(2, QByteArray("\xFF\xE1\x00\x06\xFF\xD8\xFF\xD9", 8));

    // One probe input: the expected frame information, or nullopt when the probe must reject the
    // data. It also holds the orientation the probe must report, which is Up unless given.
    struct Case {
        const char* name;
        QByteArray data;
        std::optional<codec::JpegInfo> expected;
        ImageOrientation orientation = ImageOrientation::Up;
    };
    // Accepted inputs report the stored size even when an orientation tag is present. Tags of 9 or
    // 0, and an Exif segment too short to hold an orientation, leave it at Up. Rejected inputs
    // include PNG, truncated data, a missing end marker, lossless and arithmetic-coded frames,
    // 12-bit samples, a zero width, two components, a segment length running past the data and a
    // stray byte between segments.
    const std::vector<Case> cases = {
        {"sequential colour", baseline, codec::JpegInfo{{33, 17}, 3, false}},
        {"progressive colour", encodeWith(colour, "jpeg", true), codec::JpegInfo{{33, 17}, 3, true}},
        {"grey", encodeWith(colour.convertToFormat(QImage::Format_Grayscale8), "jpeg"), codec::JpegInfo{{33, 17}, 1, false}},
        {"with an Exif orientation (size as stored)", withExifOrientation(baseline, 6), codec::JpegInfo{{33, 17}, 3, false},
         ImageOrientation::Right},
        {"with an orientation tag out of range", withExifOrientation(baseline, 9), codec::JpegInfo{{33, 17}, 3, false}},
        {"with an orientation tag of 0", withExifOrientation(baseline, 0, true), codec::JpegInfo{{33, 17}, 3, false}},
        {"with an Exif segment cut short",
         QByteArray(baseline).insert(2,
                                     QByteArray("\xFF\xE1\x00\x0E"
                                                "Exif\0\0MM\0\x2A\0\0",
                                                16)),
         codec::JpegInfo{{33, 17}, 3, false}},
        {"with a segment holding end-marker bytes", withThumbnailEnd, codec::JpegInfo{{33, 17}, 3, false}},
        {"PNG", codec::encodePng(colour), std::nullopt},
        {"no data", QByteArray(), std::nullopt},
        {"a start marker only", QByteArray("\xFF\xD8"), std::nullopt},
        {"cut inside the scan", cutInScan(baseline), std::nullopt},
        {"no end marker", baseline.chopped(2), std::nullopt},
        {"cut inside the scan after a thumbnail's end marker", cutInScan(withThumbnailEnd), std::nullopt},
        {"lossless frame", patched(sof + 1, {0xC3}), std::nullopt},
        {"arithmetic-coded frame", patched(sof + 1, {0xC9}), std::nullopt},
        {"12-bit samples", patched(sof + 4, {12}), std::nullopt},
        {"no width", patched(sof + 7, {0, 0}), std::nullopt},
        {"two components", patched(sof + 9, {2}), std::nullopt},
        {"first segment runs past the end", patched(4, {0xFF, 0xFF}), std::nullopt},
        {"a stray byte between segments", QByteArray(baseline).insert(2, '\x00'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<codec::JpegInfo> info = codec::probeJpeg(c.data);
        // A rejected input must give nullopt; only accepted inputs have their fields compared.
        ASSERT_EQ(info.has_value(), c.expected.has_value());
        if (info) {
            EXPECT_EQ(info->pixelSize, c.expected->pixelSize);
            EXPECT_EQ(info->components, c.expected->components);
            EXPECT_EQ(info->progressive, c.expected->progressive);
            EXPECT_EQ(info->orientation, c.orientation);
        }
    }
}

} // namespace

namespace {

TEST(ImageCodec, APartOfAJpegIsTheSameAsCuttingItOutOfTheWholePicture)
{
    // Colour (with halved chroma, as cameras write it) and grey; parts at the edges and inside,
    // not on the coder's 8- or 16-pixel blocks.
    for (bool grey : {false, true}) {
        // 403 × 301 is not a multiple of 8 or 16 in either direction, so the picture ends in
        // partial blocks.
        const QImage picture = grey ? detailedPicture(403, 301).convertToFormat(QImage::Format_Grayscale8)
                                    : detailedPicture(403, 301);
        const QByteArray jpeg = codec::encodeJpeg(picture, 0.8);
        const QImage whole = codec::decodeStoredPixels(jpeg).copy();
        for (const QRect& part : {QRect(0, 0, 403, 301), QRect(0, 0, 17, 9), QRect(101, 37, 211, 190), QRect(390, 290, 13, 11),
                                  QRect(5, 0, 398, 300)}) {
            SCOPED_TRACE(testing::Message() << grey << " " << part.x() << "," << part.y() << " " << part.width() << "x"
                                            << part.height());
            const QImage cut = codec::decodeStoredPixelsIn(jpeg, part);
            // Each part must equal the same rectangle cut with QImage::copy from the fully decoded
            // picture. Partial decoding therefore must not change any pixel near the part's edges.
            EXPECT_EQ(cut, whole.copy(part));
        }
        // This rectangle spans x 400 to 403, but the picture ends at 402. A part not wholly inside
        // gives a null image rather than a clipped one, and an empty rectangle is null as well.
        EXPECT_TRUE(codec::decodeStoredPixelsIn(jpeg, QRect(400, 0, 4, 10)).isNull()); // beyond the right edge
        EXPECT_TRUE(codec::decodeStoredPixelsIn(jpeg, QRect(10, 10, 0, 5)).isNull());
    }
    // PNG data gives a null image from the partial decoder.
    EXPECT_TRUE(codec::decodeStoredPixelsIn(codec::encodePng(detailedPicture(20, 20)), QRect(0, 0, 5, 5)).isNull());
}

} // namespace
