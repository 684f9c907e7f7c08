#pragma once

#include <optional>

#include <QString>

namespace app {

// One work order as the server lists it; a field the server left out is nothing.
struct OrderModel {
    std::optional<QString> orderid;
    std::optional<QString> car_number;
    std::optional<QString> workordernum;
    std::optional<QString> realname;
    std::optional<QString> fmtcar_jcdatetime;
};

} // namespace app
