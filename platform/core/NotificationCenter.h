#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariant>

namespace plat {

struct Notification {
    QString name;
    QVariant object;
};

// Delivers every post synchronously, on the posting thread, to the observers of that name in the
// order they subscribed. An observation belongs to its observer object: it ends when the observer
// is destroyed or removes itself, so a handler never runs after the object it belongs to is gone.
// The end comes with QObject's own destruction, after the subclass's destructor: an observer whose
// children may post while they are destroyed removes itself in its destructor. An observer
// removed during a delivery is not called afterwards.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter() = default;
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // Calls the handler with every post of the name until the observer goes; a null observer is
    // refused. Posts reach an observer on the posting thread, so observe only what is posted on
    // the observer's own thread.
    void addObserver(QObject* observer, const QString& name, Handler handler);
    // Ends the observer's observations of the name, or of every name when the name is null.
    void removeObserver(const QObject* observer, const QString& name = QString());
    void post(const QString& name, const QVariant& object = {});

private:
    struct Entry {
        const QObject* observer;
        QString name;
        Handler handler;
        std::shared_ptr<bool> alive;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    std::map<const QObject*, QMetaObject::Connection> watched_; // observer → its destroyed() link
};

} // namespace plat
