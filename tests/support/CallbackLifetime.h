#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QObject>

namespace testenv {

// One kind of stored callback: `store` hands a callback belonging to `owner` to the code under
// test, counting its calls in `calls`, and returns what makes that code call it.
struct CallbackKind {
    const char* name;
    std::function<std::function<void()>(QObject* owner, int* calls)> store;
};

// Each kind's callback runs while its owner lives and never once the owner is destroyed.
inline void expectCallbacksEndWithTheirOwner(const std::vector<CallbackKind>& kinds)
{
    for (const CallbackKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        int calls = 0;
        auto owner = std::make_unique<QObject>();
        const std::function<void()> fire = kind.store(owner.get(), &calls);
        fire();
        EXPECT_EQ(calls, 1) << "called while its owner lives";
        owner.reset();
        fire();
        EXPECT_EQ(calls, 1) << "not called once its owner is gone";
    }
}

} // namespace testenv
