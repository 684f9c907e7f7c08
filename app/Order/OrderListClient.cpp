/*
 * Provides the app's order-list client: network() hands out a client whose send passes the
 * parameters to the shared network model as a form post to the work-order list path under the
 * server base URL.
 */
#include "Order/OrderListClient.h"

#include "Network/ServerBaseURL.h"

namespace app {

namespace {

class NetworkOrderListClient : public OrderListClient {
public:
    bool send(const RequestParams& params, NetworkModel::FinishedBlock finished, NetworkModel::FailedBlock failed) override
    {
        constexpr int kFormPost = 1;
        return NetworkModel::sharedNetworkModel().NexhttpRequest(kFormPost, params, serverBaseURL() + kWorkOrderListPath,
                                                                  false, false, std::move(finished), std::move(failed));
    }
};

} // namespace

std::unique_ptr<OrderListClient> OrderListClient::network()
{
    return std::make_unique<NetworkOrderListClient>();
}

} // namespace app
