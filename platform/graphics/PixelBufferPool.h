#pragma once

#include <QImage>
#include <QSize>

namespace plat {

// Pictures whose pixel memory is kept for the next picture. Fresh memory is dear: every page is
// faulted in and cleared on first touch, which costs a large still several times the arithmetic
// done on it, so the still path and the filters take their large pictures from here.
//
// A pooled picture is an ordinary QImage: copies share it and writing to a shared one detaches as
// usual. When its last copy goes, the memory returns to the pool, which keeps idle buffers up to
// kPoolKeptBytes in all (beyond that the longest idle are freed). The pixels' contents are
// undefined. Pictures under kPoolSmallestBytes are plain ones. A null picture when the size is not
// one the app makes (see pictureSizeAllowed) or memory runs out. Any thread.
constexpr qint64 kPoolKeptBytes = qint64(160) << 20;
constexpr qint64 kPoolSmallestBytes = qint64(1) << 20;

QImage pooledImage(QSize size, QImage::Format format);

// Idle bytes kept now (benchmarks, tests).
qint64 pooledIdleBytes();

} // namespace plat
