/*
 * Runs one worker thread that carries the latest offered frame from a one-frame slot to the
 * handler: offer fills the slot and signals, and run empties it and calls the handler while
 * holding handlerMutex_, which setHandler also takes, so replacing the handler waits for a call in
 * progress.
 */
#include "platform/capture/FrameDelivery.h"

namespace plat {

FrameDelivery::FrameDelivery()
    : worker_([this] { run(); })
{
}

FrameDelivery::~FrameDelivery()
{
    {
        std::lock_guard lock(slotMutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void FrameDelivery::setHandler(Handler handler)
{
    Handler previous;
    {
        std::lock_guard lock(handlerMutex_);
        previous.swap(handler_);
        handler_ = std::move(handler);
    }
    // Whatever the previous handler holds goes here, outside the lock.
}

void FrameDelivery::offer(const SampleBuffer& frame)
{
    {
        std::lock_guard lock(slotMutex_);
        if (slot_)
            dropped_.fetch_add(1);
        slot_ = frame;
    }
    wake_.notify_one();
}

void FrameDelivery::run()
{
    for (;;) {
        SampleBuffer frame;
        {
            std::unique_lock lock(slotMutex_);
            wake_.wait(lock, [this] { return stopping_ || slot_.has_value(); });
            // A frame still waiting in the slot when stopping is set is discarded, not delivered.
            if (stopping_)
                return;
            frame = *slot_;
            slot_.reset();
        }
        std::lock_guard lock(handlerMutex_);
        if (handler_) {
            handler_(frame);
            delivered_.fetch_add(1);
        }
    }
}

} // namespace plat
