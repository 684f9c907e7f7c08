#pragma once

#include <optional>

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

#include "platform/graphics/Image.h"

namespace plat {

// The app's picture codecs: JPEG and PNG data to and from pictures. Reentrant: the global queues
// use it too.
namespace ImageCodec {

// The picture as JPEG data at a quality from 0.0 (smallest) to 1.0 (best); values outside are
// clamped (NaN counts as 0.0), and the quality maps to the encoder's 0..100 scale (1.0 is 100).
// The picture is written upright (its orientation applied; no orientation tag) at its pixel size.
// Transparent areas come out black. A null picture, or one the encoder cannot write, gives empty
// data.
QByteArray encodeJpeg(const Image& image, double quality);
// The same for pixels that are upright as they are.
QByteArray encodeJpeg(const QImage& pixels, double quality);

// The picture as PNG data, upright, transparency kept. A null picture gives empty data.
QByteArray encodePng(const Image& image);
QByteArray encodePng(const QImage& pixels);

// The picture held by JPEG or PNG data, turned upright (a JPEG's EXIF orientation is applied),
// at scale 1 and orientation Up. A null picture when the data is neither or cannot be read
// (also when it would need more memory than the decoder's limit).
Image decode(const QByteArray& data);
// How far decodeScaled may go: the upright picture fits within `within` (an empty size sets no
// bound) and holds at most `maxPixels` pixels (0 sets no cap).
struct DecodeLimit {
    QSize within;
    qint64 maxPixels = 0;
};
// A picture decoded within a limit, and the upright size of the picture the data holds.
struct DecodedPicture {
    Image image;
    QSize fullSize;
};
// The picture held by JPEG or PNG data, turned upright like decode(), scaled down as the decoder
// reads it (a JPEG at a fraction of its size costs a fraction of the time) so that it keeps within
// the limit; never scaled up, the aspect ratio kept. A null picture as decode() gives one.
DecodedPicture decodeScaled(const QByteArray& data, const DecodeLimit& limit);

// The pixels of JPEG or PNG data as they are stored: first scan line first, a JPEG's EXIF
// orientation not applied (a camera still keeps the sensor's pixel grid). A null picture when the
// data is neither or cannot be read.
QImage decodeStoredPixels(const QByteArray& data);
// The stored pixels of JPEG data reduced by the denominator (each side divided, rounded down):
// the decoder works at 1/2, 1/4 or 1/8 scale itself, so the full-size picture is never made. A
// denominator of 1 or less decodes at full size. A null picture for other data.
QImage decodeStoredPixelsReduced(const QByteArray& data, int denominator);
// The stored pixels of JPEG data inside the rectangle (pixels of the stored grid, origin top-left),
// the same as cutting them out of the whole picture, without making the whole picture. A null
// picture for other data or a rectangle not inside the stored grid.
QImage decodeStoredPixelsIn(const QByteArray& data, const QRect& rect);

// The JPEG data with an Exif segment holding the orientation tag, placed right after the start
// marker as cameras write it; data that is not JPEG gives empty data. The data should carry no
// orientation tag of its own.
QByteArray withOrientationTag(const QByteArray& jpeg, ImageOrientation orientation);

// What the headers of JPEG data say, read without decoding the picture.
struct JpegInfo {
    QSize pixelSize; // as stored (no EXIF orientation applied)
    int components = 0; // 1 grey, 3 colour (YCbCr), 4 CMYK
    bool progressive = false; // progressive rather than sequential (baseline or extended)
    // How the stored pixels are seen upright, by the Exif orientation tag; Up without a valid one.
    ImageOrientation orientation = ImageOrientation::Up;
};
// The header facts of JPEG data that a PDF reader can show as it is: 8-bit Huffman-coded,
// sequential or progressive, 1, 3 or 4 components, a non-empty size, with a scan and the end
// marker after it. Nothing for other data (PNG, truncated or damaged JPEG, arithmetic-coded,
// lossless or 12-bit JPEG).
// This is the one reader of the orientation tag; decode() applies the same tag.
std::optional<JpegInfo> probeJpeg(const QByteArray& data);

} // namespace ImageCodec

} // namespace plat
