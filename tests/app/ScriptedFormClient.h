#pragma once

#include <memory>
#include <vector>

#include <QJsonValue>

#include "Network/FormRequestClient.h"

namespace apptest {

// The requests a form client was asked to send, each answerable later in any order.
struct FormScript {
    struct Request {
        app::RequestParams params;
        app::NetworkModel::FinishedBlock finished;
        app::NetworkModel::FailedBlock failed;
        bool answered = false;

        // The value sent under the key, as text; null when the key is absent.
        QString field(const QString& key) const
        {
            for (const auto& [name, value] : params)
                if (name == key)
                    return value.toString();
            return QString();
        }
        bool has(const QString& key) const { return !field(key).isNull(); }
        // Every field sent, in order, its value as text.
        QList<std::pair<QString, QString>> fields() const
        {
            QList<std::pair<QString, QString>> out;
            for (const auto& [name, value] : params)
                out.append({name, value.toString()});
            return out;
        }
    };

    std::vector<Request> requests;
    bool withhold = false; // the connectivity gate says no: nothing is sent

    Request& last() { return requests.back(); }

    // Answers the request as the server client would after this reply arrived.
    void answer(size_t index, const QJsonValue& reply)
    {
        Request& r = requests.at(index);
        r.answered = true;
        app::NetworkModel::returnWithResult(reply, false, r.finished, r.failed);
    }
    // Fails the request as a transport failure does.
    void fail(size_t index)
    {
        Request& r = requests.at(index);
        r.answered = true;
        r.failed(3, QStringLiteral("网络连接异常"), std::nullopt);
    }
};

class ScriptedFormClient : public app::FormRequestClient {
public:
    explicit ScriptedFormClient(std::shared_ptr<FormScript> script)
        : script_(std::move(script))
    {
    }

    bool send(const app::RequestParams& params, app::NetworkModel::FinishedBlock finished,
              app::NetworkModel::FailedBlock failed) override
    {
        if (script_->withhold)
            return false;
        script_->requests.push_back({params, std::move(finished), std::move(failed)});
        return true;
    }

private:
    std::shared_ptr<FormScript> script_;
};

} // namespace apptest
