/*
 * Loads the uploads for one order. Each execution of the refresh command, which is made on first
 * use, builds the form from the current account and order and sends it through the client. A
 * success replaces the rows, and every execution finishes with a LoadResult value. The first
 * request to go out sets up the network client for the work-order files path, unless setClient has
 * already given another client.
 */
#include "Order/HistoryViewModel.h"

#include <QJsonArray>
#include <QPointer>

#include "Account/UserDatas.h"
#include "Network/FormRequestClient.h"
#include "platform/core/Command.h"

namespace app {

HistoryViewModel::HistoryViewModel() = default;
HistoryViewModel::~HistoryViewModel() = default;

plat::Command* HistoryViewModel::refreshCommand()
{
    if (!refreshCommand_) {
        // The form is built when the command executes, so it sends the account and order current
        // at that moment.
        refreshCommand_ = new plat::Command([this](const plat::CommandExecution& execution) { getdata(form(), execution); },
                                            this);
    }
    return refreshCommand_;
}

void HistoryViewModel::setClient(std::unique_ptr<FormRequestClient> client)
{
    client_ = std::move(client);
}

RequestParams HistoryViewModel::form() const
{
    const std::optional<QString> userid = UserDatas::sharedMemory()->userid();
    const std::optional<QString> orderid = ordermodel_ ? ordermodel_->orderid() : std::nullopt;
    return {
        {QStringLiteral("userid"), userid.value_or(QStringLiteral(""))},
        {QStringLiteral("workorder_id"), orderid.value_or(QStringLiteral(""))},
    };
}

void HistoryViewModel::getdata(const RequestParams& form, const plat::CommandExecution& execution)
{
    if (!client_)
        client_ = FormRequestClient::network(kWorkOrderFilesPath);
    // The reply callbacks can run after the view model is destroyed; the guarded pointer lets them
    // detect this.
    QPointer<HistoryViewModel> self(this);
    const bool sent = client_->send(
        form,
        [self, execution](const std::optional<QJsonValue>&, const std::optional<QJsonObject>& data) {
            if (!self)
                return;
            // A success that carries no data still clears the rows, so the list becomes empty
            // rather than keeping the old rows.
            self->takeIn(data);
            execution.finish(int(LoadResult::TakenIn));
        },
        [self, execution](qint64, const std::optional<QString>&, const std::optional<QJsonObject>&) {
            if (self)
                execution.finish(int(LoadResult::Failed));
        });
    if (!sent) {
        // Withheld for want of network: no callback will come, so the execution ends as a failure.
        execution.finish(int(LoadResult::Failed));
    }
}

void HistoryViewModel::takeIn(const std::optional<QJsonObject>& data)
{
    // The rows are cleared first, so each reply replaces the list instead of adding to it.
    rows_.clear();
    if (!data)
        return;
    // A missing or non-array responseData reads as an empty array and gives no rows, and elements
    // that are not objects are skipped.
    for (const QJsonValue& element : data->value(QStringLiteral("responseData")).toArray()) {
        if (std::optional<HistoryModel> record = HistoryModel::fromJson(element))
            rows_.append(*record);
    }
}

} // namespace app
