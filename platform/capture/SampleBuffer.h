#pragma once

#include <memory>
#include <mutex>

#include <QByteArray>
#include <QImage>

namespace plat {

// What the camera hands over for one picture: a still as JPEG data, or a video frame as a 32-bit
// BGRA pixel buffer (QImage's ARGB32 or RGB32: B, G, R, A in memory on a little-endian machine).
// A default buffer, or one made from nothing, is invalid. An immutable value: cheap to copy (the
// data is shared) and safe to read from any thread.
class SampleBuffer {
public:
    // An invalid buffer.
    SampleBuffer() = default;

    // A still holding the JPEG data as the camera wrote it (the pixel grid of the sensor, with any
    // orientation tag); invalid when the data is empty.
    static SampleBuffer fromJpegStill(const QByteArray& jpeg);
    // A video frame; pixels of another format are converted to ARGB32. Invalid when null.
    static SampleBuffer fromPixelBuffer(const QImage& pixels);

    bool isValid() const { return kind_ != Kind::Invalid; }
    bool isStill() const { return kind_ == Kind::Still; }

    // The JPEG data of a still buffer; empty for a video frame or an invalid buffer.
    static QByteArray jpegStillImageNSDataRepresentation(const SampleBuffer& buffer);
    // The pixels of a video frame (ARGB32 or RGB32); null for a still or an invalid buffer.
    const QImage& imageBuffer() const { return pixels_; }
    // A still's stored pixel grid: its JPEG decoded without applying an orientation tag. Decoded
    // on first use and shared by every copy of the buffer. Null for a frame, an invalid buffer or data that cannot
    // be decoded. May be called from any thread.
    QImage stillPixels() const;

private:
    enum class Kind { Invalid, Still, Frame };

    struct DecodedStill {
        std::once_flag once;
        QImage pixels;
    };

    Kind kind_ = Kind::Invalid;
    QByteArray jpeg_;
    QImage pixels_;
    std::shared_ptr<DecodedStill> decoded_;
};

} // namespace plat
