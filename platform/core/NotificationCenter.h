#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <QString>
#include <QVariant>

namespace plat {

struct Notification {
    QString name;
    QVariant object;
};

// Ends an observation when it is destroyed (or reset), so an observer's lifetime bounds its
// subscription: keep the token as a member of the observing object.
class ObservationToken {
public:
    ObservationToken() = default;
    explicit ObservationToken(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~ObservationToken() { reset(); }
    ObservationToken(ObservationToken&& other) noexcept : cancel_(std::move(other.cancel_)) { other.cancel_ = nullptr; }
    ObservationToken& operator=(ObservationToken&& other) noexcept
    {
        if (this != &other) {
            reset();
            cancel_ = std::move(other.cancel_);
            other.cancel_ = nullptr;
        }
        return *this;
    }
    ObservationToken(const ObservationToken&) = delete;
    ObservationToken& operator=(const ObservationToken&) = delete;

    bool isActive() const { return static_cast<bool>(cancel_); }
    void reset()
    {
        if (cancel_) {
            auto cancel = std::move(cancel_);
            cancel_ = nullptr;
            cancel();
        }
    }

private:
    std::function<void()> cancel_;
};

// Delivers every post synchronously, on the posting thread, to the observers of that name in the
// order they subscribed. An observer removed during a delivery is not called afterwards.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    [[nodiscard]] ObservationToken addObserver(const QString& name, Handler handler);
    void post(const QString& name, const QVariant& object = {});

private:
    struct Entry {
        QString name;
        Handler handler;
        std::shared_ptr<bool> alive;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace plat
