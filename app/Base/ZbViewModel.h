#pragma once

#include <QObject>
#include <QVariant>

namespace app {

// The one value each execution of a list's load command sends before it completes.
enum class LoadResult : int { TakenIn = 0, Failed = 2 };

// Base of the view models. zb_initialize runs before the subclass's constructor body, so the
// defaults a subclass sets there are in place when its own initialisation begins.
//
// Construction goes through ZbViewModel::make<T>() (or the subclass passes itself through the
// base constructor, which calls the hook on the most-derived object as soon as it exists).
class ZbViewModel : public QObject {
    Q_OBJECT
public:
    // Allocation: makes the object, sends zb_initialize, then runs the initialiser initWithModel.
    template <typename T, typename... Args>
    static T* make(const QVariant& model = {}, Args&&... args)
    {
        T* vm = new T(std::forward<Args>(args)...);
        vm->zb_initialize();
        vm->initWithModel(model);
        return vm;
    }

    ~ZbViewModel() override = default;

    // Hooks; the base's do nothing.
    virtual void zb_initialize() {}
    // The plain initialiser; the argument is not kept.
    virtual void initWithModel(const QVariant& model) { Q_UNUSED(model) }

protected:
    ZbViewModel() = default;
};

} // namespace app
