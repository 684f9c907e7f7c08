#include "platform/graphics/PixelBufferPool.h"

#include <cstdlib>
#include <list>
#include <mutex>

#include "platform/graphics/Image.h"

namespace plat {

namespace {

struct Buffer {
    uchar* data;
    qint64 bytes;
};

class Pool {
public:
    // The idle buffer that fits best (the same size, else the smallest up to twice the need), or a
    // new one; nothing when memory runs out.
    Buffer* take(qint64 bytes)
    {
        {
            std::lock_guard lock(mutex_);
            auto best = idle_.end();
            for (auto it = idle_.begin(); it != idle_.end(); ++it) {
                if ((*it)->bytes < bytes || (*it)->bytes > 2 * bytes)
                    continue;
                if (best == idle_.end() || (*it)->bytes < (*best)->bytes)
                    best = it;
                if ((*it)->bytes == bytes)
                    break;
            }
            if (best != idle_.end()) {
                Buffer* buffer = *best;
                idleBytes_ -= buffer->bytes;
                idle_.erase(best);
                return buffer;
            }
        }
        auto* data = static_cast<uchar*>(std::malloc(static_cast<size_t>(bytes)));
        if (!data)
            return nullptr;
        return new Buffer{data, bytes};
    }

    // Keeps the buffer for the next picture; frees the longest idle beyond the limit.
    void giveBack(Buffer* buffer)
    {
        std::list<Buffer*> freed;
        {
            std::lock_guard lock(mutex_);
            idle_.push_back(buffer);
            idleBytes_ += buffer->bytes;
            while (idleBytes_ > kPoolKeptBytes) {
                idleBytes_ -= idle_.front()->bytes;
                freed.splice(freed.end(), idle_, idle_.begin());
            }
        }
        for (Buffer* gone : freed) {
            std::free(gone->data);
            delete gone;
        }
    }

    qint64 idleBytes()
    {
        std::lock_guard lock(mutex_);
        return idleBytes_;
    }

private:
    std::mutex mutex_;
    std::list<Buffer*> idle_; // longest idle first
    qint64 idleBytes_ = 0;
};

// Never destroyed: pictures may return their memory while the process exits.
Pool& pool()
{
    static Pool* shared = new Pool();
    return *shared;
}

void returnToPool(void* info)
{
    pool().giveBack(static_cast<Buffer*>(info));
}

} // namespace

QImage pooledImage(QSize size, QImage::Format format)
{
    if (!pictureSizeAllowed(size.width(), size.height()) || format == QImage::Format_Invalid)
        return {};
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    // Scan lines on 32-bit boundaries, as QImage lays them out itself.
    const qint64 bytesPerLine = ((qint64(size.width()) * depth + 31) >> 5) << 2;
    const qint64 bytes = bytesPerLine * size.height();
    if (bytes < kPoolSmallestBytes)
        return QImage(size, format);
    Buffer* buffer = pool().take(bytes);
    if (!buffer)
        return {};
    QImage image(buffer->data, size.width(), size.height(), bytesPerLine, format, returnToPool, buffer);
    if (image.isNull())
        returnToPool(buffer);
    return image;
}

qint64 pooledIdleBytes()
{
    return pool().idleBytes();
}

} // namespace plat
