#pragma once

#include <memory>
#include <optional>

#include <QJsonObject>
#include <QList>

#include "Base/ZbViewModel.h"
#include "Network/NetworkModel.h"
#include "Order/HistoryModel.h"
#include "Order/OrderModel.h"

namespace plat {
class Command;
class CommandExecution;
} // namespace plat

namespace app {

class FormRequestClient;

// The documents uploaded for one work order: the rows of the last successful history request and
// the command that asks again. Main thread only.
class HistoryViewModel : public ZbViewModel {
    Q_OBJECT
public:
    HistoryViewModel();
    ~HistoryViewModel() override;

    // The order whose uploads are listed; set before the first request.
    const std::optional<OrderModel>& ordermodel() const { return ordermodel_; }
    void setOrdermodel(const OrderModel& order) { ordermodel_ = order; }

    // The rows in reply order. A successful reply replaces them; a failure leaves them as they are.
    const QList<HistoryModel>& historyModelarry() const { return rows_; }

    // Made on first use. Each execution sends one history request, then one LoadResult, and
    // completes; a request withheld for want of network ends as Failed at once.
    plat::Command* refreshCommand();

    // The client that sends the requests; the network one unless another was set.
    void setClient(std::unique_ptr<FormRequestClient> client);

    // The history request's form: the account's userid and the order's id, each sent as an empty
    // text when there is none.
    RequestParams form() const;

private:
    void getdata(const RequestParams& form, const plat::CommandExecution& execution);
    void takeIn(const std::optional<QJsonObject>& data);

    std::optional<OrderModel> ordermodel_;
    QList<HistoryModel> rows_;
    plat::Command* refreshCommand_ = nullptr;
    std::unique_ptr<FormRequestClient> client_;
};

} // namespace app
