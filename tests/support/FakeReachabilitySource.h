#pragma once

#include <memory>
#include <optional>
#include <utility>

#include "platform/net/Reachability.h"

namespace testenv {

// A connectivity source whose reports the test makes; it may report at start, like a system
// source does. It counts its starts and stops.
class FakeReachabilitySource : public plat::Reachability::Source {
public:
    explicit FakeReachabilitySource(std::optional<int> initial = std::nullopt)
        : initial_(initial)
    {
    }

    // A network that is always there (Wi-Fi), so that no report of the machine's own closes a gate.
    static std::unique_ptr<FakeReachabilitySource> alwaysReachable()
    {
        return std::make_unique<FakeReachabilitySource>(plat::Reachability::ReachableViaWiFi);
    }

    void start(Sink sink) override
    {
        sink_ = std::move(sink);
        ++starts;
        if (initial_)
            sink_(*initial_);
    }
    void stop() override
    {
        sink_ = nullptr;
        ++stops;
    }
    // Reports the status while the source runs.
    void push(int status)
    {
        if (sink_)
            sink_(status);
    }
    bool running() const { return bool(sink_); }

    int starts = 0;
    int stops = 0;

private:
    std::optional<int> initial_;
    Sink sink_;
};

} // namespace testenv
