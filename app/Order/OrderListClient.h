#pragma once

#include <memory>

#include "Network/NetworkModel.h"

namespace app {

// Sends the order-list request for the list's view model, which owns its client. Main thread.
class OrderListClient {
public:
    virtual ~OrderListClient() = default;

    // Sends one order-list request with the parameters. Returns false when nothing was sent (the
    // connectivity gate withheld it); no callback runs then. Otherwise exactly one callback runs
    // later on the main thread.
    virtual bool send(const RequestParams& params, NetworkModel::FinishedBlock finished,
                      NetworkModel::FailedBlock failed) = 0;

    // The app's client: a form POST to serverBaseURL() + kWorkOrderListPath through the shared
    // server client, with no busy and no error message.
    static std::unique_ptr<OrderListClient> network();
};

} // namespace app
