#include "platform/graphics/JpegCodec.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace plat::JpegCodec {

QByteArray encode(const QImage& image, double quality)
{
    if (image.isNull())
        return {};
    // NaN counts as the lowest quality rather than reaching the encoder.
    const double q = std::isnan(quality) ? 0.0 : std::clamp(quality, 0.0, 1.0);
    // JPEG has no alpha: composite over black (premultiply), then drop the alpha channel.
    const QImage opaque = image.hasAlphaChannel()
        ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied).convertToFormat(QImage::Format_RGB32)
        : image;

    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, QByteArrayLiteral("jpeg"));
    writer.setQuality(int(std::lround(q * 100)));
    if (!writer.write(opaque)) {
        qWarning("JpegCodec: cannot encode the picture: %s", qPrintable(writer.errorString()));
        return {};
    }
    return data;
}

QImage decode(const QByteArray& data)
{
    if (data.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, QByteArrayLiteral("jpeg"));
    return reader.read();
}

} // namespace plat::JpegCodec
