#pragma once

#include "Base/ZbViewController.h"

namespace app {

// The sign-in screen: the root of the window while nobody is signed in.
class LoginViewController : public ZbViewController {
    Q_OBJECT
public:
    explicit LoginViewController(QObject* parent = nullptr) : ZbViewController(parent) {}
};

} // namespace app
