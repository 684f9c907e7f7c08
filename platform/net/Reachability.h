#pragma once

#include <functional>
#include <memory>

#include <QNetworkInformation>
#include <QObject>

#include "platform/core/ContextCallback.h"

namespace plat {

// Follows the machine's connectivity and reports it as a state: -1 not determined, 0 not
// reachable, 1 reachable through a cellular network, 2 reachable through Wi-Fi (or Ethernet or
// any other medium). Reports run on the main thread.
class Reachability : public QObject {
    Q_OBJECT
public:
    enum Status : int { NotDetermined = -1, NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2 };
    using StatusChangeBlock = std::function<void(int status)>;

    // Where the states come from.
    class Source {
    public:
        // May be called on any thread, as long as the source runs.
        using Sink = std::function<void(int status)>;
        virtual ~Source() = default;
        // Starts reporting; the first report should follow soon. Called on the main thread.
        virtual void start(Sink sink) = 0;
        // Stops reporting: once it returns, the sink is never called again.
        virtual void stop() = 0;
    };

    // The process's monitor over the system's network information.
    static Reachability& shared();

    // Over the given source; a null source is the system's network information.
    explicit Reachability(std::unique_ptr<Source> source = nullptr, QObject* parent = nullptr);
    ~Reachability() override;

    // Replaces the source; a running monitor goes on with the new one. Reports the old source
    // made but that have not been delivered yet are dropped.
    void setSource(std::unique_ptr<Source> source);

    // Called with each reported state, on the main thread, while the context lives.
    void setStatusChangeBlock(QObject* context, StatusChangeBlock block) { block_ = {context, std::move(block)}; }

    // Starting a running monitor or stopping a stopped one does nothing.
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return monitoring_; }

    // The last reported state; NotDetermined before the first report.
    int status() const { return status_; }

    // The state for the system's view of the network: Disconnected gives 0, Unknown -1; Local,
    // Site and Online are reachable (a workshop server may well sit on the local network), through
    // the cellular network when that is the medium, else 2.
    static int statusFor(QNetworkInformation::Reachability reachability, QNetworkInformation::TransportMedium medium);

private:
    void deliver(quint64 generation, int status);

    std::unique_ptr<Source> source_;
    ContextCallback<void(int status)> block_;
    bool monitoring_ = false;
    int status_ = NotDetermined;
    quint64 generation_ = 0; // bumped whenever a source stops; older reports are dropped
};

} // namespace plat
