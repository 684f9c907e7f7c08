#include "platform/vision/FilterWorkers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <QThread>
#include <QThreadPool>

namespace plat {

namespace {

QThreadPool& pool()
{
    static QThreadPool* workers = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *workers;
}

// One run's shared state; a worker that starts after every index is taken leaves at once, without
// touching the body (which lives on the caller's stack).
struct Run {
    Run(int count, const std::function<void(int)>& body)
        : count(count)
        , body(&body)
    {
    }
    const int count;
    const std::function<void(int)>* body;
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable finished;
    int done = 0;

    void work()
    {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            (*body)(i);
            std::lock_guard lock(mutex);
            if (++done == count)
                finished.notify_all();
        }
    }
};

} // namespace

void prepareFilterWorkers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Tasks that wait for each other until all have started, so that each gets a thread of its
        // own; the threads then wait idle in the pool. Nobody waits for them.
        struct Gathering {
            std::mutex mutex;
            std::condition_variable all;
            int arrived = 0;
        };
        QThreadPool& workers = pool();
        const int wanted = workers.maxThreadCount();
        auto gathering = std::make_shared<Gathering>();
        for (int i = 0; i < wanted; ++i) {
            workers.start([gathering, wanted] {
                std::unique_lock lock(gathering->mutex);
                if (++gathering->arrived == wanted)
                    gathering->all.notify_all();
                gathering->all.wait_for(lock, std::chrono::milliseconds(200), [&] { return gathering->arrived >= wanted; });
            });
        }
    });
}

void runStrips(int count, int threads, const std::function<void(int index)>& body)
{
    if (count <= 0)
        return;
    const int helpers = std::min(count, threads > 0 ? threads : pool().maxThreadCount()) - 1;
    if (helpers <= 0) {
        for (int i = 0; i < count; ++i)
            body(i);
        return;
    }
    auto run = std::make_shared<Run>(count, body);
    for (int i = 0; i < helpers; ++i)
        pool().start([run] { run->work(); });
    run->work();
    std::unique_lock lock(run->mutex);
    run->finished.wait(lock, [&] { return run->done == count; });
}

} // namespace plat
