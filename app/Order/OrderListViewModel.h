#pragma once

#include <memory>

#include <QList>
#include <QString>

#include "Base/ZbViewModel.h"
#include "Network/NetworkModel.h"
#include "Order/OrderModel.h"

namespace plat {
class Command;
class CommandExecution;
} // namespace plat

namespace app {

class OrderListClient;

// The state of the work-order list: the rows, the page last asked for and the three filters, with
// the two commands that load the first page again and append the next one. Main thread only.
//
// Every request remembers the page it asked for and the refresh it belongs to: a reply to page 1
// replaces the rows; a reply to a later page from before the latest refresh adds nothing; a failed
// load-more takes its page number back so that the page is asked for again.
class OrderListViewModel : public ZbViewModel {
    Q_OBJECT
public:
    // The one value each execution of either command sends.
    enum class LoadResult : int { TakenIn = 0, Failed = 2 };
    static constexpr qint64 kDefaultPageSize = 20;
    // Orders up to this status are listed (archived ones are not).
    static inline const QString kHighestListedStatus = QStringLiteral("6");

    OrderListViewModel();
    ~OrderListViewModel() override;

    void zb_initialize() override;

    qint64 pageNo() const { return pageNo_; }
    qint64 pageSize() const { return pageSize_; }
    void setPageSize(qint64 size) { pageSize_ = size; }
    const QList<OrderModel>& orderModelarry() const { return orders_; }
    const QString& carnumstr() const { return carnumstr_; }
    void setCarnumstr(const QString& text) { carnumstr_ = text; }
    // "" for every status that is not archived, else "0" to "6".
    const QString& status() const { return status_; }
    void setStatus(const QString& status) { status_ = status; }
    bool mychecked() const { return mychecked_; }
    void setMychecked(bool on) { mychecked_ = on; }

    // Made on first use; each sends one LoadResult and completes.
    plat::Command* refreshCommand();
    plat::Command* loadMoreCommand();

    // The client that sends the requests; the network one unless another was set.
    void setClient(std::unique_ptr<OrderListClient> client);

    // Sends the tapped order to the subscribers of cellselectSubject.
    void selectOrder(const OrderModel& order) { emit cellselectSubject(order); }

signals:
    void cellselectSubject(const app::OrderModel& order);

private:
    struct Ask;
    void getdata(const Ask& ask, const plat::CommandExecution& execution);
    RequestParams parameters(qint64 page) const;
    void takeIn(const Ask& ask, const std::optional<QJsonObject>& data);
    void failed(const Ask& ask);

    qint64 pageNo_ = 0;
    qint64 pageSize_ = 0;
    QList<OrderModel> orders_;
    QString carnumstr_;
    QString status_;
    bool mychecked_ = false;
    quint64 refreshes_ = 0; // refreshes started so far
    plat::Command* refreshCommand_ = nullptr;
    plat::Command* loadMoreCommand_ = nullptr;
    std::unique_ptr<OrderListClient> client_;
};

} // namespace app
