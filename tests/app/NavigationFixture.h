#pragma once

#include <gtest/gtest.h>

#include "Base/VdNavigationController.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace apptest {

// The app's navigation controller shown in a window on the "iphone" profile. The window, and the
// controllers it owns, go when the test ends; then the previous profile is back.
class NavigationFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        delete window_;
        testenv::drainMainQueue();
    }

    app::VdNavigationController* show(plat::ViewController* root)
    {
        nav_ = new app::VdNavigationController(root);
        window_ = testenv::showInWindow(nav_);
        return nav_;
    }

    app::VdNavigationController* nav_ = nullptr;
    plat::Window* window_ = nullptr;

private:
    testenv::ScreenProfileScope screen_{QStringLiteral("iphone")};
};

} // namespace apptest
