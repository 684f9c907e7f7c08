#include "platform/capture/SampleBuffer.h"

namespace plat {

SampleBuffer SampleBuffer::fromJpegStill(const QByteArray& jpeg)
{
    SampleBuffer buffer;
    if (jpeg.isEmpty())
        return buffer;
    buffer.kind_ = Kind::Still;
    buffer.jpeg_ = jpeg;
    return buffer;
}

SampleBuffer SampleBuffer::fromPixelBuffer(const QImage& pixels)
{
    SampleBuffer buffer;
    if (pixels.isNull())
        return buffer;
    buffer.kind_ = Kind::Frame;
    const bool bgra = pixels.format() == QImage::Format_ARGB32 || pixels.format() == QImage::Format_RGB32;
    buffer.pixels_ = bgra ? pixels : pixels.convertToFormat(QImage::Format_ARGB32);
    return buffer;
}

QByteArray SampleBuffer::jpegStillImageNSDataRepresentation(const SampleBuffer& buffer)
{
    return buffer.jpeg_;
}

} // namespace plat
