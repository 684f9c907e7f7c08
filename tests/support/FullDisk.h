#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace testsupport {

// Holds the size of any file this process writes to a few bytes, as a full disk would: writes
// fail with an error instead of the signal. (The tests run as root, for whom a read-only folder
// is writable, so this stands in for one.)
class FullDisk {
public:
    FullDisk()
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = 16;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    sighandler_t previous_ = nullptr;
};

} // namespace testsupport
