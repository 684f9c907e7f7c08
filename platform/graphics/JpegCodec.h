#pragma once

#include <QByteArray>
#include <QImage>

namespace plat {

// JPEG encoding and decoding of pictures. Reentrant: the global queues use it too.
namespace JpegCodec {
// The picture as JPEG data at a quality from 0.0 (smallest) to 1.0 (best); values outside are
// clamped, and the quality maps to the encoder's 0..100 scale (1.0 is 100). Transparent areas come
// out black. A null picture, or one the encoder cannot write, gives empty data.
QByteArray encode(const QImage& image, double quality);
// The picture held by JPEG data, or a null picture when the data is not a readable JPEG.
QImage decode(const QByteArray& data);
} // namespace JpegCodec

} // namespace plat
