#pragma once

#include <QJsonArray>
#include <QJsonObject>

#include "ScriptedFormClient.h"

namespace apptest {

// The order-list requests a scripted client was asked to send, with the replies of that list.
struct OrderListScript : FormScript {
    // Answers the request as the server client would after an envelope with errorCode 0 and these
    // rows under responseData.results.
    void succeed(size_t index, const QJsonArray& rows)
    {
        QJsonObject reply{{QStringLiteral("errorCode"), 0},
                          {QStringLiteral("responseData"), QJsonObject{{QStringLiteral("results"), rows}}}};
        answer(index, QJsonValue(reply));
    }

    // Rows named "<prefix>1".."<prefix>n" by their plate.
    static QJsonArray rows(const QString& prefix, int n)
    {
        QJsonArray out;
        for (int i = 1; i <= n; ++i)
            out.append(QJsonObject{
                {QStringLiteral("id"), i},
                {QStringLiteral("car_number"), prefix + QString::number(i)},
                {QStringLiteral("workordernum"), QStringLiteral("WX20240601%1").arg(i, 3, 10, QLatin1Char('0'))},
                {QStringLiteral("realname"), QStringLiteral("陈静")},
                {QStringLiteral("fmtcar_jcdatetime"), QStringLiteral("2024-06-01 08:%1").arg(i % 60, 2, 10, QLatin1Char('0'))}});
        return out;
    }
};

} // namespace apptest
