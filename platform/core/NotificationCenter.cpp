#include "platform/core/NotificationCenter.h"

#include <algorithm>

namespace plat {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

ObservationToken NotificationCenter::addObserver(const QString& name, Handler handler)
{
    auto alive = std::make_shared<bool>(true);
    {
        std::lock_guard lock(mutex_);
        entries_.push_back({name, std::move(handler), alive});
    }
    return ObservationToken([this, alive] {
        std::lock_guard lock(mutex_);
        *alive = false;
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [&](const Entry& e) { return e.alive == alive; }),
                       entries_.end());
    });
}

void NotificationCenter::post(const QString& name, const QVariant& object)
{
    std::vector<Entry> targets;
    {
        std::lock_guard lock(mutex_);
        for (const Entry& e : entries_)
            if (e.name == name)
                targets.push_back(e);
    }
    const Notification note{name, object};
    for (const Entry& e : targets) {
        bool stillObserving;
        {
            std::lock_guard lock(mutex_);
            stillObserving = *e.alive;
        }
        if (stillObserving)
            e.handler(note);
    }
}

} // namespace plat
