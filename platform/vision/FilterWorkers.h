#pragma once

#include <functional>

namespace plat {

// The threads the filters share their strips of rows out to: a pool of their own, one thread a
// core, started once and then kept (idle threads never expire), so that a filter neither waits for
// threads to start nor queues behind other work. Any thread; a filter may run strips from inside a
// strip without deadlock (the caller always works too).

// Starts the workers now, so that the first filter run finds them ready: call it where a heavy
// filter is about to be wanted (the capture view opening). Cheap once they run.
void prepareFilterWorkers();

// Runs body(i) once for every i in 0 ..< count, on up to `threads` threads (0: one a core), the
// calling thread being one of them; returns when every call has returned. Which thread runs which
// i is not fixed, so a body must give the same result on any thread.
void runStrips(int count, int threads, const std::function<void(int index)>& body);

} // namespace plat
