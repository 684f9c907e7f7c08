/*
 * Checks how ScreenProfile::fromEnvironment reads WS_SCREEN. Unset or empty gives the 375 × 667
 * phone. Names match regardless of case and surrounding spaces. Any other name ends the process
 * with code 2 and a message listing the valid names.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QSizeF>

#include "platform/ui/ScreenProfile.h"

namespace {

// Leaves WS_SCREEN as it found it.
class ScreenFromEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        // qgetenv returns an empty array both when the variable is unset and when it is empty. The
        // separate flag lets TearDown restore whichever of the two it found.
        wasSet_ = qEnvironmentVariableIsSet("WS_SCREEN");
        saved_ = qgetenv("WS_SCREEN");
    }
    void TearDown() override
    {
        if (wasSet_)
            qputenv("WS_SCREEN", saved_);
        else
            qunsetenv("WS_SCREEN");
    }

private:
    bool wasSet_ = false;
    QByteArray saved_;
};

TEST_F(ScreenFromEnvironment, AKnownNameOrNoneGivesItsProfile)
{
    struct Case {
        const char* value; // nullptr: unset
        QSizeF size;
        bool phone;
    };
    // " IPad " gives the iPad size, so the name is trimmed and compared without regard to case.
    const Case cases[] = {
        {nullptr, {375, 667}, true},    {"", {375, 667}, true},          {"iphone-x", {375, 812}, true},
        {" IPad ", {768, 1024}, false}, {"iPhone-SE", {320, 568}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            qputenv("WS_SCREEN", c.value);
        else
            qunsetenv("WS_SCREEN");
        const plat::ScreenProfile profile = plat::ScreenProfile::fromEnvironment();
        EXPECT_EQ(profile.size, c.size);
        EXPECT_EQ(profile.isPhone(), c.phone);
    }
}

TEST_F(ScreenFromEnvironment, AnUnknownNameEndsTheProcessNamingTheValidOnes)
{
    const std::string savedStyle = GTEST_FLAG_GET(death_test_style);
    // The threadsafe style runs the death statement in a freshly started copy of the test program.
    // The previous style is restored after the loop.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* value : {"iphone-xr", "phone", "ipad mini"}) {
        SCOPED_TRACE(value);
        qputenv("WS_SCREEN", value);
        EXPECT_EXIT(plat::ScreenProfile::fromEnvironment(), ::testing::ExitedWithCode(2),
                    std::string("unknown screen \"") + value + "\"; valid names: iphone, iphone-x, iphone-plus, iphone-se, ipad");
    }
    GTEST_FLAG_SET(death_test_style, savedStyle);
}

} // namespace
