#pragma once

#include <memory>

#include <QString>

#include "Network/NetworkModel.h"

namespace app {

// Sends one kind of form request for a view model, which owns its client; tests put a scripted
// one in its place. Main thread.
class FormRequestClient {
public:
    virtual ~FormRequestClient() = default;

    // Sends one request with the parameters. Returns false when nothing was sent (the connectivity
    // gate withheld it); no callback runs then. Otherwise exactly one callback runs later on the
    // main thread.
    virtual bool send(const RequestParams& params, NetworkModel::FinishedBlock finished, NetworkModel::FailedBlock failed) = 0;

    // The app's client: a form POST to serverBaseURL() + path (read when each request is sent)
    // through the shared server client, with no busy and no error message.
    static std::unique_ptr<FormRequestClient> network(const QString& path);
};

} // namespace app
