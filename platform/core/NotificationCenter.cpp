/*
 * Keeps observations as entries in a vector, each with a shared alive flag, plus one destroyed()
 * connection per observer that removes all of its entries. Posting copies the matching entries
 * under the lock and calls them without it, checking each flag first, so handlers may add or
 * remove observers while a post is being delivered.
 */
#include "platform/core/NotificationCenter.h"

#include <algorithm>

namespace plat {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::~NotificationCenter()
{
    std::lock_guard lock(mutex_);
    for (auto& [observer, connection] : watched_)
        QObject::disconnect(connection);
}

void NotificationCenter::addObserver(QObject* observer, const QString& name, Handler handler)
{
    if (!observer) {
        qWarning("NotificationCenter: an observation needs the object it belongs to");
        return;
    }
    std::lock_guard lock(mutex_);
    // Duplicates are kept: the same observer and name added twice runs its handler twice per post.
    entries_.push_back({observer, name, std::move(handler), std::make_shared<bool>(true)});
    if (!watched_.contains(observer))
        watched_[observer] = QObject::connect(observer, &QObject::destroyed, [this, observer] { removeObserver(observer); });
}

void NotificationCenter::removeObserver(const QObject* observer, const QString& name)
{
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& e) {
        const bool match = e.observer == observer && (name.isNull() || e.name == name);
        if (match)
            *e.alive = false;
        return match;
    });
    const bool observes = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.observer == observer; });
    // The destroyed() link is dropped only once the observer has no entries left.
    if (auto it = watched_.find(observer); !observes && it != watched_.end()) {
        QObject::disconnect(it->second);
        watched_.erase(it);
    }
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
            // The copied entry shares its flag with the stored one, so a removal made earlier in
            // this loop is seen here.
            stillObserving = *e.alive;
        }
        if (stillObserving)
            e.handler(note);
    }
}

} // namespace plat
