/*
 * Makes the app's FormRequestClient: a private subclass keeps the endpoint path and, on each send,
 * forwards the parameters and both callbacks to the shared NetworkModel as a form POST.
 */
#include "Network/FormRequestClient.h"

#include "Network/ServerBaseURL.h"

namespace app {

namespace {

class NetworkFormRequestClient : public FormRequestClient {
public:
    explicit NetworkFormRequestClient(QString path)
        : path_(std::move(path))
    {
    }

    bool send(const RequestParams& params, NetworkModel::FinishedBlock finished, NetworkModel::FailedBlock failed) override
    {
        // Type 1 is NexhttpRequest's form-encoded POST; the two false arguments are controlHud and
        // isShow, so the shared model shows no progress or failure message for these requests.
        constexpr int kFormPost = 1;
        return NetworkModel::sharedNetworkModel().NexhttpRequest(kFormPost, params, serverBaseURL() + path_, false, false,
                                                                 std::move(finished), std::move(failed));
    }

private:
    QString path_;
};

} // namespace

std::unique_ptr<FormRequestClient> FormRequestClient::network(const QString& path)
{
    return std::make_unique<NetworkFormRequestClient>(path);
}

} // namespace app
