#include "platform/net/Reachability.h"

#include <QMetaObject>

namespace plat {

namespace {

// The system's network information. When no back end can be loaded on this machine, it reports
// "not determined" once and nothing after.
class SystemSource : public Reachability::Source {
public:
    void start(Sink sink) override
    {
        stop();
        QNetworkInformation* info = loadedInformation();
        if (!info) {
            sink(Reachability::NotDetermined);
            return;
        }
        context_ = std::make_unique<QObject>();
        const auto report = [info, sink] { sink(Reachability::statusFor(info->reachability(), info->transportMedium())); };
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, context_.get(), report);
        QObject::connect(info, &QNetworkInformation::transportMediumChanged, context_.get(), report);
        report();
    }

    void stop() override { context_.reset(); }

private:
    static QNetworkInformation* loadedInformation()
    {
        if (!QNetworkInformation::instance() && !QNetworkInformation::loadDefaultBackend())
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        return QNetworkInformation::instance();
    }

    std::unique_ptr<QObject> context_; // receives the signals while the source runs
};

} // namespace

Reachability& Reachability::shared()
{
    // Lives until the process ends, like the connectivity it follows.
    static Reachability* monitor = new Reachability();
    return *monitor;
}

Reachability::Reachability(std::unique_ptr<Source> source, QObject* parent)
    : QObject(parent)
    , source_(source ? std::move(source) : std::make_unique<SystemSource>())
{
}

Reachability::~Reachability()
{
    stopMonitoring();
}

void Reachability::setSource(std::unique_ptr<Source> source)
{
    const bool wasMonitoring = monitoring_;
    stopMonitoring();
    source_ = source ? std::move(source) : std::make_unique<SystemSource>();
    if (wasMonitoring)
        startMonitoring();
}

void Reachability::startMonitoring()
{
    if (monitoring_)
        return;
    monitoring_ = true;
    const quint64 generation = generation_;
    source_->start([this, generation](int status) {
        // Always through the main queue, also from the main thread: a report never runs inside
        // the code that made it. Dropped with this object when it goes first.
        QMetaObject::invokeMethod(
            this, [this, generation, status] { deliver(generation, status); }, Qt::QueuedConnection);
    });
}

void Reachability::stopMonitoring()
{
    if (!monitoring_)
        return;
    monitoring_ = false;
    source_->stop();
    ++generation_;
}

void Reachability::deliver(quint64 generation, int status)
{
    if (generation != generation_)
        return;
    status_ = status;
    block_(status);
}

int Reachability::statusFor(QNetworkInformation::Reachability reachability, QNetworkInformation::TransportMedium medium)
{
    using R = QNetworkInformation::Reachability;
    switch (reachability) {
    case R::Unknown:
        return NotDetermined;
    case R::Disconnected:
        return NotReachable;
    case R::Local:
    case R::Site:
    case R::Online:
        break;
    }
    return medium == QNetworkInformation::TransportMedium::Cellular ? ReachableViaWWAN : ReachableViaWiFi;
}

} // namespace plat
