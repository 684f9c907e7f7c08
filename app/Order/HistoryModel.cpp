/*
 * Turns one element of the history reply into a record that is never changed afterwards, reading
 * its three keys through the platform's scalar-text helper.
 */
#include "Order/HistoryModel.h"

#include <QJsonObject>

#include "platform/core/JsonText.h"

namespace app {

std::optional<HistoryModel> HistoryModel::fromJson(const QJsonValue& element)
{
    if (!element.isObject())
        return std::nullopt;
    const QJsonObject object = element.toObject();
    const auto take = [&](const char* key) { return plat::jsonScalarText(object.value(QLatin1String(key))); };
    HistoryModel record;
    record.templatename_ = take("templatename");
    record.realname_ = take("realname");
    record.upload_datetime_ = take("upload_datetime");
    return record;
}

} // namespace app
