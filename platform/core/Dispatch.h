#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

namespace plat {

using Block = std::function<void()>;

// The main queue: blocks run on the GUI thread in the order they were posted.
void dispatchMainAsync(Block block);
// Runs the block on the main thread after the given delay (milliseconds), whatever thread posts it.
void dispatchMainAfter(int delayMs, Block block);
// The same, tied to a context object on the main thread: the block does not run once the context
// is gone. Main thread only.
void dispatchMainAfter(int delayMs, QObject* context, Block block);
// The global queue: blocks run on a shared pool of worker threads.
void dispatchGlobalAsync(Block block);
// Whether the caller runs on the main (GUI) thread; before the application object exists, the
// process's first thread counts as the main thread.
bool isMainThread();

// A named queue that runs its blocks one at a time, in posting order, on a thread of its own.
// Destroying the queue runs what is already queued, then joins the thread.
class SerialQueue {
public:
    explicit SerialQueue(QString label);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const QString& label() const { return label_; }
    void async(Block block);
    // Runs the block on the queue and waits for it; must not be called from the queue itself.
    void sync(const Block& block);
    bool isCurrent() const;

private:
    struct State;
    QString label_;
    std::unique_ptr<State> state_;
};

// A one-time guard: the block runs once per guard, even when several threads race for it.
using OnceToken = std::once_flag;
template <typename F>
void dispatchOnce(OnceToken& token, F&& block)
{
    std::call_once(token, std::forward<F>(block));
}

} // namespace plat
