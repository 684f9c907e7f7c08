#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <QString>

#include "platform/capture/SampleBuffer.h"

namespace plat {

// Hands video frames to one handler on a worker thread of its own, one at a time. A frame offered
// while the handler is busy waits in a one-frame slot; a newer frame replaces it (the older one
// is dropped and counted), so a slow handler never makes frames queue up.
class FrameDelivery {
public:
    using Handler = std::function<void(const SampleBuffer& frame)>;

    FrameDelivery();
    // Stops the worker; a call of the handler in progress finishes first.
    ~FrameDelivery();
    FrameDelivery(const FrameDelivery&) = delete;
    FrameDelivery& operator=(const FrameDelivery&) = delete;

    // Replaces the handler (null: frames are dropped). Returns once no call of the previous
    // handler is in progress, so whatever it captured may go afterwards. Any thread but the
    // worker itself.
    void setHandler(Handler handler);
    // Any thread.
    void offer(const SampleBuffer& frame);

    // Frames handed to a handler, and frames replaced in the slot before one could take them.
    quint64 deliveredCount() const { return delivered_.load(); }
    quint64 droppedCount() const { return dropped_.load(); }
    // Whether the caller runs on the worker.
    bool isWorkerThread() const { return std::this_thread::get_id() == worker_.get_id(); }

private:
    void run();

    std::mutex slotMutex_;
    std::condition_variable wake_;
    std::optional<SampleBuffer> slot_;
    bool stopping_ = false;

    // Held during every call of the handler.
    std::mutex handlerMutex_;
    Handler handler_;

    std::atomic<quint64> delivered_{0};
    std::atomic<quint64> dropped_{0};
    std::thread worker_;
};

} // namespace plat
