#pragma once

#include <memory>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Order/OrderListClient.h"

namespace apptest {

// The requests an order-list client was asked to send, each answerable later in any order.
struct OrderListScript {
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
    };

    std::vector<Request> requests;
    bool withhold = false; // the connectivity gate says no: nothing is sent

    Request& last() { return requests.back(); }

    // Answers the request as the server client would after an envelope with errorCode 0 and these
    // rows under responseData.results.
    void succeed(size_t index, const QJsonArray& rows)
    {
        QJsonObject reply{{QStringLiteral("errorCode"), 0},
                          {QStringLiteral("responseData"), QJsonObject{{QStringLiteral("results"), rows}}}};
        answer(index, QJsonValue(reply));
    }
    void answer(size_t index, const QJsonValue& reply)
    {
        Request& r = requests.at(index);
        r.answered = true;
        app::NetworkModel::returnWithResult(reply, false, r.finished, r.failed);
    }
    void fail(size_t index)
    {
        Request& r = requests.at(index);
        r.answered = true;
        r.failed(3, QStringLiteral("网络连接异常"), std::nullopt);
    }

    // Rows named "<prefix>1".."<prefix>n" by their plate.
    static QJsonArray rows(const QString& prefix, int n)
    {
        QJsonArray out;
        for (int i = 1; i <= n; ++i)
            out.append(QJsonObject{{QStringLiteral("id"), i},
                                   {QStringLiteral("car_number"), prefix + QString::number(i)},
                                   {QStringLiteral("workordernum"), QStringLiteral("WX20240601%1").arg(i, 3, 10, QLatin1Char('0'))},
                                   {QStringLiteral("realname"), QStringLiteral("陈静")},
                                   {QStringLiteral("fmtcar_jcdatetime"), QStringLiteral("2024-06-01 08:%1").arg(i % 60, 2, 10, QLatin1Char('0'))}});
        return out;
    }
};

class ScriptedOrderListClient : public app::OrderListClient {
public:
    explicit ScriptedOrderListClient(std::shared_ptr<OrderListScript> script) : script_(std::move(script)) {}

    bool send(const app::RequestParams& params, app::NetworkModel::FinishedBlock finished,
              app::NetworkModel::FailedBlock failed) override
    {
        if (script_->withhold)
            return false;
        script_->requests.push_back({params, std::move(finished), std::move(failed)});
        return true;
    }

private:
    std::shared_ptr<OrderListScript> script_;
};

} // namespace apptest
