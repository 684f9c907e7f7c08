#pragma once

#include "Base/ZbViewController.h"

namespace app {

// The list of open work orders: the first screen of the signed-in state.
class OrderListViewController : public ZbViewController {
    Q_OBJECT
public:
    explicit OrderListViewController(QObject* parent = nullptr) : ZbViewController(parent) {}
};

} // namespace app
