#pragma once

#include <functional>
#include <utility>

#include <QObject>
#include <QPointer>

namespace plat {

// A stored callback tied to its context: the QObject whose code it runs or whose parts it
// captures, as QObject::connect(sender, signal, context, functor) ties a connection. Once the
// context is destroyed the callback is never called again and counts as unset. A callback given
// without a context is unset. Read and call it on the context's thread.
template <typename Signature>
class ContextCallback;

template <typename R, typename... Args>
class ContextCallback<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    ContextCallback() = default;
    ContextCallback(QObject* context, Function function)
        : context_(context)
        , function_(context ? std::move(function) : Function())
    {
    }

    bool isSet() const { return context_ && function_; }
    explicit operator bool() const { return isSet(); }
    QObject* context() const { return context_; }

    // Calls a copy, so the call may replace or drop this callback; an unset callback returns R().
    R operator()(Args... args) const
    {
        if (!isSet())
            return R();
        const Function function = function_;
        return function(std::forward<Args>(args)...);
    }

private:
    QPointer<QObject> context_;
    Function function_;
};

} // namespace plat
