#pragma once

#include <optional>

#include <QJsonValue>
#include <QString>

namespace app {

// One work order as the order list delivers it. Made once from a reply element and never changed;
// it travels as a value from the list to the capture and history screens.
class OrderModel {
public:
    using Text = std::optional<QString>;

    // The record of one element of a reply's "results": each property takes its key's value (a
    // text as it is, a number as its decimal text); `orderid` takes the key "id"; a key that is
    // missing, null or of another kind leaves the property nothing. Nothing for an element that is
    // not an object.
    static std::optional<OrderModel> fromJson(const QJsonValue& element);
    // The JSON key of each property: "id" for orderid, the property's own name for the others.
    static QString jsonKeyFor(const char* property);

    const Text& orderid() const { return orderid_; }
    const Text& car_number() const { return car_number_; }
    const Text& workordernum() const { return workordernum_; }
    const Text& realname() const { return realname_; }
    const Text& fmtcar_jcdatetime() const { return fmtcar_jcdatetime_; }

    bool operator==(const OrderModel&) const = default;

private:
    Text orderid_, car_number_, workordernum_, realname_, fmtcar_jcdatetime_;
};

// A value as a row prints it after its caption: the text, or "(null)" when there is none.
QString displayText(const OrderModel::Text& value);

} // namespace app
