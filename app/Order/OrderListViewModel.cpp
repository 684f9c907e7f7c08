/*
 * Loads the work-order list page by page through an OrderListClient, the network one unless
 * setClient supplied another before the first load. Each command execution builds an Ask holding
 * the page, the refresh number and whether it is a load-more, sends the filters as parameters, and
 * finishes with TakenIn or Failed once the reply, the failure or a withheld send is handled. The
 * refresh counter lets takeIn ignore pages from before the latest refresh, and failed() moves
 * pageNo_ back after a load-more fails.
 */
#include "Order/OrderListViewModel.h"

#include <QJsonArray>
#include <QPointer>

#include "Account/UserDatas.h"
#include "Order/OrderListClient.h"
#include "platform/core/Command.h"

namespace app {

struct OrderListViewModel::Ask {
    qint64 page = 1;
    quint64 refresh = 0; // the refresh this request belongs to
    bool loadMore = false;
};

OrderListViewModel::OrderListViewModel() = default;
OrderListViewModel::~OrderListViewModel() = default;

void OrderListViewModel::zb_initialize()
{
    pageSize_ = kDefaultPageSize;
    // The "mine" filter starts on, so the first load asks only for the signed-in user's orders
    // when a user id is known.
    mychecked_ = true;
    status_ = QStringLiteral("");
    carnumstr_ = QStringLiteral("");
}

plat::Command* OrderListViewModel::refreshCommand()
{
    if (!refreshCommand_) {
        refreshCommand_ = new plat::Command(
            [this](const plat::CommandExecution& execution) {
                pageNo_ = 1;
                // A new refresh number makes every earlier request stale.
                getdata(Ask{pageNo_, ++refreshes_, false}, execution);
            },
            this);
    }
    return refreshCommand_;
}

plat::Command* OrderListViewModel::loadMoreCommand()
{
    if (!loadMoreCommand_) {
        loadMoreCommand_ = new plat::Command(
            [this](const plat::CommandExecution& execution) {
                // pageNo_ advances before the reply: after a refresh at page 1, a load-more asks
                // for page 2, and a second one sent before that answers asks for page 3.
                ++pageNo_;
                getdata(Ask{pageNo_, refreshes_, true}, execution);
            },
            this);
    }
    return loadMoreCommand_;
}

void OrderListViewModel::setClient(std::unique_ptr<OrderListClient> client)
{
    client_ = std::move(client);
}

RequestParams OrderListViewModel::parameters(qint64 page) const
{
    RequestParams params{
        {QStringLiteral("pageNo"), page},
        {QStringLiteral("pageSize"), pageSize_},
        {QStringLiteral("car_number"), carnumstr_},
        {QStringLiteral("status"), status_},
        {QStringLiteral("ltandeqstatus"), kHighestListedStatus},
    };
    if (mychecked_) {
        // Without a user id the userid parameter is left out, so the list is not narrowed to a
        // user.
        if (const std::optional<QString> userid = UserDatas::sharedMemory()->userid())
            params.append({QStringLiteral("userid"), *userid});
    }
    return params;
}

void OrderListViewModel::getdata(const Ask& ask, const plat::CommandExecution& execution)
{
    // Made only when missing, so a client set beforehand with setClient is the one used.
    if (!client_)
        client_ = OrderListClient::network();
    // The callbacks hold a guarded pointer; once the view model is destroyed they return without
    // touching it or finishing the execution.
    QPointer<OrderListViewModel> self(this);
    const bool sent = client_->send(
        parameters(ask.page),
        [self, ask, execution](const std::optional<QJsonValue>&, const std::optional<QJsonObject>& data) {
            if (!self)
                return;
            self->takeIn(ask, data);
            execution.finish(int(LoadResult::TakenIn));
        },
        [self, ask, execution](qint64, const std::optional<QString>&, const std::optional<QJsonObject>&) {
            if (!self)
                return;
            self->failed(ask);
            execution.finish(int(LoadResult::Failed));
        });
    if (!sent) {
        // Withheld for want of network: no callback will come, so the execution ends as a failure.
        failed(ask);
        execution.finish(int(LoadResult::Failed));
    }
}

void OrderListViewModel::takeIn(const Ask& ask, const std::optional<QJsonObject>& data)
{
    if (ask.refresh != refreshes_)
        return; // a page of a list that a later refresh has replaced
    // A page-1 reply clears the rows even when it carries no data, so the old list is not kept.
    if (ask.page == 1)
        orders_.clear();
    if (!data)
        return;
    const QJsonValue responseData = data->value(QStringLiteral("responseData"));
    // A missing or non-object responseData, or a results value that is not an array, yields no
    // elements; elements that are not objects are skipped by fromJson.
    const QJsonValue results = responseData.toObject().value(QStringLiteral("results"));
    for (const QJsonValue& element : results.toArray()) {
        if (std::optional<OrderModel> order = OrderModel::fromJson(element))
            orders_.append(*order);
    }
}

void OrderListViewModel::failed(const Ask& ask)
{
    // The page of a failed load-more is asked for again by the next one.
    if (ask.loadMore && ask.refresh == refreshes_ && pageNo_ == ask.page)
        pageNo_ = ask.page - 1;
}

} // namespace app
