/*
 * Builds one OrderModel from a reply element and gives the text a row prints for each value.
 */
#include "Order/OrderModel.h"

#include <QJsonObject>

#include "platform/core/JsonText.h"

namespace app {

std::optional<OrderModel> OrderModel::fromJson(const QJsonValue& element)
{
    if (!element.isObject())
        return std::nullopt;
    const QJsonObject object = element.toObject();
    // Each property is read under its JSON key and turned into text by jsonScalarText.
    const auto take = [&](const char* property) { return plat::jsonScalarText(object.value(jsonKeyFor(property))); };
    OrderModel order;
    order.orderid_ = take("orderid");
    order.car_number_ = take("car_number");
    order.workordernum_ = take("workordernum");
    order.realname_ = take("realname");
    order.fmtcar_jcdatetime_ = take("fmtcar_jcdatetime");
    return order;
}

QString OrderModel::jsonKeyFor(const char* property)
{
    const QString name = QString::fromLatin1(property);
    // Only orderid is renamed; "car_number", for one, stays "car_number".
    return name == QLatin1String("orderid") ? QStringLiteral("id") : name;
}

QString displayText(const OrderModel::Text& value)
{
    return value ? *value : QStringLiteral("(null)");
}

} // namespace app
