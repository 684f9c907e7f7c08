/*
 * Builds the two kinds of buffer and decodes a still's JPEG lazily. The DecodedStill holder is
 * created together with the still, so every copy shares it, and std::call_once decodes the data at
 * most once, whichever thread asks first.
 */
#include "platform/capture/SampleBuffer.h"

#include "platform/graphics/ImageCodec.h"

namespace plat {

SampleBuffer SampleBuffer::fromJpegStill(const QByteArray& jpeg)
{
    SampleBuffer buffer;
    if (jpeg.isEmpty())
        return buffer;
    buffer.kind_ = Kind::Still;
    buffer.jpeg_ = jpeg;
    buffer.decoded_ = std::make_shared<DecodedStill>();
    return buffer;
}

SampleBuffer SampleBuffer::fromPixelBuffer(const QImage& pixels)
{
    SampleBuffer buffer;
    if (pixels.isNull())
        return buffer;
    buffer.kind_ = Kind::Frame;
    const bool bgra = pixels.format() == QImage::Format_ARGB32 || pixels.format() == QImage::Format_RGB32;
    // ARGB32 and RGB32 pixels are kept as they are; any other format, such as RGB888, is
    // converted.
    buffer.pixels_ = bgra ? pixels : pixels.convertToFormat(QImage::Format_ARGB32);
    return buffer;
}

QByteArray SampleBuffer::jpegStillImageNSDataRepresentation(const SampleBuffer& buffer)
{
    return buffer.jpeg_;
}

QImage SampleBuffer::stillPixels() const
{
    if (!decoded_)
        return {};
    std::call_once(decoded_->once, [this] { decoded_->pixels = ImageCodec::decodeStoredPixels(jpeg_); });
    return decoded_->pixels;
}

} // namespace plat
