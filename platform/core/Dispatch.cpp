/*
 * Maps dispatch-style queues onto Qt and the standard library: main-queue blocks are posted as
 * queued calls on the application object, global blocks go to Qt's thread pool, and each
 * SerialQueue owns one worker thread that drains a deque under a mutex and condition variable.
 */
#include "platform/core/Dispatch.h"

#include <condition_variable>
#include <deque>
#include <thread>

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace plat {

void dispatchMainAsync(Block block)
{
    auto* app = QCoreApplication::instance();
    // Without an application object there is no event loop to post to, so the block is dropped.
    if (!app || !block)
        return;
    QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

void dispatchMainAfter(int delayMs, Block block)
{
    if (!block)
        return;
    // Hopping to the main thread first means the timer is started there, where the event loop
    // runs, whatever thread posted it.
    dispatchMainAsync([delayMs, block = std::move(block)]() mutable {
        QTimer::singleShot(std::max(0, delayMs), QCoreApplication::instance(), std::move(block));
    });
}

void dispatchMainAfter(int delayMs, QObject* context, Block block)
{
    if (!block || !context)
        return;
    // The QPointer is checked only when the delay ends, so a context destroyed meanwhile skips the
    // block.
    dispatchMainAfter(delayMs, [context = QPointer<QObject>(context), block = std::move(block)] {
        if (context)
            block();
    });
}

void dispatchGlobalAsync(Block block)
{
    if (!block)
        return;
    QThreadPool::globalInstance()->start(std::move(block));
}

namespace {
// The thread that ran static initialisation: the process's first thread, which becomes the GUI
// thread. It stands in for the main thread until the application object exists.
const std::thread::id initialThread = std::this_thread::get_id();
} // namespace

bool isMainThread()
{
    if (auto* app = QCoreApplication::instance())
        return QThread::currentThread() == app->thread();
    return std::this_thread::get_id() == initialThread;
}

struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Block> blocks;
    bool stopping = false;
    std::thread worker;
};

SerialQueue::SerialQueue(QString label)
    : label_(std::move(label))
    , state_(std::make_unique<State>())
{
    State* s = state_.get();
    s->worker = std::thread([s] {
        for (;;) {
            Block next;
            {
                std::unique_lock lock(s->mutex);
                s->wake.wait(lock, [s] { return s->stopping || !s->blocks.empty(); });
                // The queue is empty here only once stopping is set, so every block queued before
                // destruction still runs before the thread returns.
                if (s->blocks.empty())
                    return;
                next = std::move(s->blocks.front());
                s->blocks.pop_front();
            }
            // Runs outside the lock, so a block may post further blocks to this same queue without
            // deadlocking.
            next();
        }
    });
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    if (state_->worker.joinable())
        state_->worker.join();
}

void SerialQueue::async(Block block)
{
    if (!block)
        return;
    {
        std::lock_guard lock(state_->mutex);
        state_->blocks.push_back(std::move(block));
    }
    state_->wake.notify_one();
}

void SerialQueue::sync(const Block& block)
{
    std::mutex doneMutex;
    std::condition_variable doneWake;
    bool done = false;
    async([&] {
        block();
        std::lock_guard lock(doneMutex);
        done = true;
        doneWake.notify_all();
    });
    std::unique_lock lock(doneMutex);
    // The locals captured by reference stay valid because this frame does not return until the
    // block has set done.
    doneWake.wait(lock, [&] { return done; });
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == state_->worker.get_id();
}

} // namespace plat
