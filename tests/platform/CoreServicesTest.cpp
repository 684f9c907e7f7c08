/*
 * These tests check the documents path, the defaults store, bundle info values and images, and
 * named screen profiles. The test environment supplies its own documents folder and defaults file,
 * so the writes here land in test files only.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "platform/core/Bundle.h"
#include "platform/core/Paths.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/ScreenProfile.h"
#include "support/TestEnvironment.h"

namespace {

TEST(CoreServices, TestsUseTheirOwnDocumentsFolderAndDefaultsFile)
{
    EXPECT_EQ(plat::documentsDirectory(), testenv::documentsDirectory());
    EXPECT_EQ(plat::UserDefaults::file(), testenv::defaultsFile());
}

TEST(CoreServices, UserDefaultsKeepValuesInTheirFile)
{
    auto& defaults = plat::UserDefaults::standard();
    // The key starts absent, and a missing string is null rather than merely empty.
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("ipaddress")).isNull());
    defaults.setObject(QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("ipaddress"));
    // synchronize writes the value to the file before the file is read.
    defaults.synchronize();
    QFile file(testenv::defaultsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("127.0.0.1:8080"));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("ipaddress")), QStringLiteral("http://127.0.0.1:8080"));
    // The key is removed again so that later tests start without it.
    defaults.removeObjectForKey(QStringLiteral("ipaddress"));
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("ipaddress")).isValid());
}

TEST(CoreServices, BundleAnswersItsVersionKeysAndANullImageForAMissingName)
{
    EXPECT_FALSE(plat::Bundle::infoValue(QStringLiteral("CFBundleShortVersionString")).toString().isEmpty());
    EXPECT_FALSE(plat::Bundle::infoValue(QStringLiteral("CFBundleVersion")).toString().isEmpty());
    EXPECT_FALSE(plat::Bundle::infoValue(QStringLiteral("NoSuchKey")).isValid());
    EXPECT_TRUE(plat::Bundle::imageNamed(QStringLiteral("no-such-image")).isNull());
    EXPECT_TRUE(plat::Bundle::imageNamed(QString()).isNull());
}

TEST(CoreServices, ScreenProfilesDescribeTheirDevices)
{
    struct Case {
        const char* name;
        bool phone;
        QSizeF size;
        qreal topInset;
    };
    // An unknown name gets the same values as "iphone"; only "iphone-x" has a top inset of 44.
    const std::vector<Case> cases = {
        {"iphone", true, {375, 667}, 20}, {"iphone-x", true, {375, 812}, 44}, {"iphone-se", true, {320, 568}, 20},
        {"ipad", false, {768, 1024}, 20}, {"unknown", true, {375, 667}, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const plat::ScreenProfile p = plat::ScreenProfile::named(QString::fromLatin1(c.name));
        EXPECT_EQ(p.isPhone(), c.phone);
        EXPECT_EQ(p.size, c.size);
        EXPECT_EQ(p.safeArea.top(), c.topInset);
    }
}

} // namespace
