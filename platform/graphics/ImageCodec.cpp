#include "platform/graphics/ImageCodec.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include "platform/graphics/PixelBufferPool.h"

namespace plat::ImageCodec {

namespace {

QByteArray write(const QImage& pixels, const char* format, int quality)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(pixels)) {
        qWarning("ImageCodec: cannot encode the picture as %s: %s", format, qPrintable(writer.errorString()));
        return {};
    }
    return data;
}

int bigEndian16(const uchar* p)
{
    return (p[0] << 8) | p[1];
}

// The orientation an APP1 segment's Exif data gives, or nothing when it holds no valid tag. Only
// the first image directory (that of the picture itself) is read.
// The orientations by their Exif tag values 1 to 8.
constexpr ImageOrientation kByTag[] = {
    ImageOrientation::Up,           ImageOrientation::UpMirrored, ImageOrientation::Down,          ImageOrientation::DownMirrored,
    ImageOrientation::LeftMirrored, ImageOrientation::Right,      ImageOrientation::RightMirrored, ImageOrientation::Left,
};

std::optional<ImageOrientation> exifOrientation(const uchar* segment, qsizetype size)
{
    if (size < 6 + 8 || QByteArrayView(segment, 6) != QByteArrayView("Exif\0\0", 6))
        return std::nullopt;
    const uchar* tiff = segment + 6;
    const qint64 length = size - 6;
    bool little = false;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        little = true;
    else if (tiff[0] != 'M' || tiff[1] != 'M')
        return std::nullopt;
    const auto u16 = [&](qint64 at) { return little ? tiff[at] | (tiff[at + 1] << 8) : (tiff[at] << 8) | tiff[at + 1]; };
    const auto u32 = [&](qint64 at) {
        return little ? quint32(u16(at)) | (quint32(u16(at + 2)) << 16) : (quint32(u16(at)) << 16) | quint32(u16(at + 2));
    };
    if (u16(2) != 42)
        return std::nullopt;
    const qint64 directory = u32(4);
    if (directory + 2 > length)
        return std::nullopt;
    const int entries = u16(directory);
    for (int i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + 12 * qint64(i);
        if (entry + 12 > length)
            return std::nullopt;
        if (u16(entry) != 0x0112)
            continue;
        const int value = u16(entry + 8);
        // A SHORT holding 1 to 8; anything else counts as no tag.
        if (u16(entry + 2) != 3 || value < 1 || value > 8)
            return std::nullopt;
        return kByTag[value - 1];
    }
    return std::nullopt;
}

bool isStartOfFrame(uchar marker)
{
    // C0..CF are frame headers, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // conditioning).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A reader over JPEG or PNG data, told by content; `ok` is false for no data or another format.
struct PictureReader {
    explicit PictureReader(const QByteArray& data)
    {
        if (data.isEmpty())
            return;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setDecideFormatFromContent(true);
        const QByteArray format = reader.format();
        ok = format == "jpeg" || format == "png";
    }

    QBuffer buffer;
    QImageReader reader;
    bool ok = false;
};

// The pixels of JPEG or PNG data, turned upright by a JPEG's EXIF orientation or as stored.
QImage readPixels(const QByteArray& data, bool applyOrientation)
{
    PictureReader picture(data);
    if (!picture.ok)
        return {};
    picture.reader.setAutoTransform(applyOrientation);
    return picture.reader.read();
}

// The stored pixels of JPEG data at the given size (the full size, or one the decoder reduces to
// itself), or the part of them in the clip (at full size), read into a pooled picture so that the
// next still of the size reuses its memory. Within the reader's allocation limit only, as a plain
// read would be.
QImage readJpegPooled(const QByteArray& data, const JpegInfo& info, QSize size, const QRect& clip = QRect())
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(false);
    if (size != info.pixelSize)
        reader.setScaledSize(size);
    if (!clip.isNull()) {
        reader.setClipRect(clip);
        size = clip.size();
    }
    QImage image;
    // The decoder writes 8-bit grey for one component, else 32-bit RGB, and keeps a picture of the
    // size and format it writes.
    const QImage::Format format = info.components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB32;
    const qint64 bytes = qint64(size.width()) * size.height() * (format == QImage::Format_RGB32 ? 4 : 1);
    const int limitMegabytes = QImageReader::allocationLimit();
    if (limitMegabytes <= 0 || bytes <= (qint64(limitMegabytes) << 20))
        image = pooledImage(size, format);
    if (!reader.read(&image))
        return {};
    return image;
}

} // namespace

QByteArray encodeJpeg(const QImage& pixels, double quality)
{
    if (pixels.isNull())
        return {};
    const double q = std::isnan(quality) ? 0.0 : std::clamp(quality, 0.0, 1.0);
    // JPEG has no alpha: composite over black (premultiply), then drop the alpha channel.
    const QImage opaque = pixels.hasAlphaChannel()
        ? pixels.convertToFormat(QImage::Format_ARGB32_Premultiplied).convertToFormat(QImage::Format_RGB32)
        : pixels;
    return write(opaque, "jpeg", int(std::lround(q * 100)));
}

QByteArray encodeJpeg(const Image& image, double quality)
{
    return encodeJpeg(image.uprightPixels(), quality);
}

QByteArray encodePng(const QImage& pixels)
{
    if (pixels.isNull())
        return {};
    return write(pixels, "png", -1);
}

QByteArray encodePng(const Image& image)
{
    return encodePng(image.uprightPixels());
}

Image decode(const QByteArray& data)
{
    const QImage pixels = readPixels(data, true);
    if (pixels.isNull())
        return {};
    return Image(pixels);
}

QByteArray withOrientationTag(const QByteArray& jpeg, ImageOrientation orientation)
{
    if (jpeg.size() < 4 || uchar(jpeg[0]) != 0xFF || uchar(jpeg[1]) != 0xD8)
        return {};
    const int tag = int(std::find(std::begin(kByTag), std::end(kByTag), orientation) - std::begin(kByTag)) + 1;
    // Exif header, big-endian TIFF header with the first directory at 8, one entry: Orientation,
    // SHORT, one value; no next directory.
    QByteArray exif("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0", 25);
    exif += char(tag);
    exif += QByteArray(6, '\0');
    const int length = int(exif.size()) + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment += char(length >> 8);
    segment += char(length & 0xFF);
    segment += exif;
    return QByteArray(jpeg).insert(2, segment);
}

DecodedPicture decodeScaled(const QByteArray& data, const DecodeLimit& limit)
{
    PictureReader picture(data);
    if (!picture.ok)
        return {};
    QImageReader& reader = picture.reader;
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (stored.isEmpty())
        return {};
    // The scaled size applies to the stored pixels, before the orientation turns them.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize upright = turned ? stored.transposed() : stored;

    double factor = 1.0;
    if (!limit.within.isEmpty())
        factor = std::min(
            {factor, double(limit.within.width()) / upright.width(), double(limit.within.height()) / upright.height()});
    if (limit.maxPixels > 0) {
        const double pixels = double(upright.width()) * double(upright.height());
        if (pixels > double(limit.maxPixels))
            factor = std::min(factor, std::sqrt(double(limit.maxPixels) / pixels));
    }
    if (factor < 1.0) {
        const QSize scaled(std::max(1, int(std::floor(stored.width() * factor))),
                           std::max(1, int(std::floor(stored.height() * factor))));
        reader.setScaledSize(scaled);
    }
    const QImage pixels = reader.read();
    if (pixels.isNull())
        return {};
    return {Image(pixels), upright};
}

QImage decodeStoredPixels(const QByteArray& data)
{
    if (const std::optional<JpegInfo> info = probeJpeg(data))
        return readJpegPooled(data, *info, info->pixelSize);
    return readPixels(data, false);
}

QImage decodeStoredPixelsReduced(const QByteArray& data, int denominator)
{
    if (denominator <= 1)
        return decodeStoredPixels(data);
    const std::optional<JpegInfo> info = probeJpeg(data);
    if (!info)
        return {};
    return readJpegPooled(
        data, *info,
        QSize(std::max(1, info->pixelSize.width() / denominator), std::max(1, info->pixelSize.height() / denominator)));
}

QImage decodeStoredPixelsIn(const QByteArray& data, const QRect& rect)
{
    const std::optional<JpegInfo> info = probeJpeg(data);
    if (!info || rect.isEmpty() || !QRect(QPoint(), info->pixelSize).contains(rect))
        return {};
    return readJpegPooled(data, *info, info->pixelSize, rect);
}

std::optional<JpegInfo> probeJpeg(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    if (size < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return std::nullopt;

    std::optional<JpegInfo> frame;
    ImageOrientation orientation = ImageOrientation::Up;
    qsizetype pos = 2;
    while (pos < size) {
        if (bytes[pos] != 0xFF)
            return std::nullopt; // not at a marker: damaged
        while (pos < size && bytes[pos] == 0xFF)
            ++pos; // fill bytes
        if (pos >= size)
            return std::nullopt;
        const uchar marker = bytes[pos++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a segment
        if (marker == 0x00 || marker == 0xD8 || marker == 0xD9)
            return std::nullopt; // no marker, a second start, or the end before any scan
        if (pos + 2 > size)
            return std::nullopt;
        const int length = bigEndian16(bytes + pos);
        if (length < 2 || pos + length > size)
            return std::nullopt;
        const uchar* segment = bytes + pos + 2;

        if (isStartOfFrame(marker)) {
            // Only 8-bit Huffman-coded sequential (C0, C1) or progressive (C2) frames, and only one.
            if (frame || (marker != 0xC0 && marker != 0xC1 && marker != 0xC2) || length < 8)
                return std::nullopt;
            const int precision = segment[0];
            const int height = bigEndian16(segment + 1);
            const int width = bigEndian16(segment + 3);
            const int components = segment[5];
            if (precision != 8 || height == 0 || width == 0 || (components != 1 && components != 3 && components != 4) ||
                length != 8 + 3 * components)
                return std::nullopt;
            frame = JpegInfo{QSize(width, height), components, marker == 0xC2, ImageOrientation::Up};
        } else if (marker == 0xE1) {
            if (const std::optional<ImageOrientation> tagged = exifOrientation(segment, length - 2))
                orientation = *tagged;
        } else if (marker == 0xDA) {
            // The first scan: the coded data follows, and the end marker must come after it. Inside
            // coded data a 0xFF is always followed by 0x00 or a restart marker, so a 0xFF 0xD9
            // there is the end.
            if (!frame)
                return std::nullopt;
            if (data.lastIndexOf(QByteArrayView("\xFF\xD9", 2)) < pos + length)
                return std::nullopt;
            frame->orientation = orientation;
            return frame;
        }
        pos += length;
    }
    return std::nullopt;
}

} // namespace plat::ImageCodec
