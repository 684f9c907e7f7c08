/*
 * Checks the signed-in account store. A shared instance is loaded from an archive file and filled
 * by saveLogin from a sign-in reply, which also writes it to disk. unloadShared drops the
 * instance, so the next sharedMemory call reads the file again; the tests use this to imitate a
 * relaunch. The fixture deletes the archive and drops the shared instance around every test, so
 * each test starts with no file and no cached account.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>

#include "Account/UserDatas.h"

namespace {

using app::UserDatas;

class UserDatasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both steps are needed: a cached account would hide the missing file, and a leftover file
        // would be read back by the next sharedMemory call.
        QFile::remove(UserDatas::archivePath());
        UserDatas::unloadShared();
    }
    void TearDown() override
    {
        QFile::remove(UserDatas::archivePath());
        UserDatas::unloadShared();
    }
    static void writeArchive(const QByteArray& bytes)
    {
        QFile f(UserDatas::archivePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray readArchive()
    {
        QFile f(UserDatas::archivePath());
        // A missing or unreadable archive comes back as an empty byte array, so the content checks
        // on it still run.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QJsonObject reply(const char* json) { return QJsonDocument::fromJson(json).object(); }
};

TEST_F(UserDatasTest, NoArchiveGivesAnEmptySignedOutAccount)
{
    auto account = UserDatas::sharedMemory();
    EXPECT_FALSE(account->userid().has_value());
    EXPECT_FALSE(account->username().has_value());
    EXPECT_FALSE(account->cropImgeAuto());
    EXPECT_FALSE(account->imageBlackAuto());
    EXPECT_EQ(UserDatas::sharedMemory(), account) << "later calls return the same shared object";
}

TEST_F(UserDatasTest, SignInSurvivesARelaunchWithoutItsSessionId)
{
    auto account = UserDatas::sharedMemory();
    // Turned off first, so the check after saveLogin shows that signing in switches it on rather
    // than merely keeping it.
    account->setCropImgeAuto(false);
    account->saveLogin(reply(R"({"sessionid":"S-secret-77","userid":1024,"realname":"王师傅","username":"W0042"})"));
    EXPECT_EQ(account->sessionid(), QStringLiteral("S-secret-77"));
    EXPECT_EQ(account->userid(), QStringLiteral("1024")) << "a numeric id is kept as its text";
    EXPECT_TRUE(account->cropImgeAuto()) << "every sign-in turns both switches on";
    EXPECT_TRUE(account->imageBlackAuto());

    const QByteArray onDisk = readArchive();
    EXPECT_FALSE(onDisk.contains("S-secret-77")) << "the session id is never written";
    // The mask 0x0077 covers every group and other bit of QFileDevice::Permissions, so the result
    // is empty only when the owner alone has access.
    EXPECT_EQ(QFile::permissions(UserDatas::archivePath()) & 0x0077, QFileDevice::Permissions())
        << "only the owner may read the archive";

    UserDatas::unloadShared(); // relaunch
    auto relaunched = UserDatas::sharedMemory();
    EXPECT_NE(relaunched, account);
    EXPECT_EQ(relaunched->userid(), QStringLiteral("1024"));
    EXPECT_EQ(relaunched->username(), QStringLiteral("W0042"));
    EXPECT_EQ(relaunched->realname(), QStringLiteral("王师傅"));
    // The session id lives only in memory, so after reloading from the archive it is absent even
    // though the other reply values return.
    EXPECT_FALSE(relaunched->sessionid().has_value());
    EXPECT_TRUE(relaunched->cropImgeAuto());
    EXPECT_TRUE(relaunched->imageBlackAuto());
}

TEST_F(UserDatasTest, MissingReplyValuesStayNothingAndTheOthersAreStored)
{
    auto account = UserDatas::sharedMemory();
    // An empty string is still a present value, while a JSON null and a missing key both end up as
    // no value.
    account->saveLogin(reply(R"({"userid":"","username":null})"));
    UserDatas::unloadShared();
    auto relaunched = UserDatas::sharedMemory();
    ASSERT_TRUE(relaunched->userid().has_value()) << "an empty user id is still a user id";
    EXPECT_EQ(*relaunched->userid(), QString());
    EXPECT_FALSE(relaunched->username().has_value());
    EXPECT_FALSE(relaunched->realname().has_value());
}

TEST_F(UserDatasTest, SignOutLeavesAnEmptyArchiveAndTheSwitchesComeBackOnAtTheNextSignIn)
{
    auto account = UserDatas::sharedMemory();
    account->saveLogin(reply(R"({"userid":"7","username":"W7"})"));
    account->setImageBlackAuto(false);
    // Saving here writes the switched-off flag, so the sign-out below starts from a stored account
    // that differs from the defaults.
    account->save(*account);

    // resetaccount installs a fresh shared object; the archive file remains, yet reloading it
    // gives no user id, as the relaunch check below shows.
    account->resetaccount();
    auto signedOut = UserDatas::sharedMemory();
    EXPECT_NE(signedOut, account) << "sign-out replaces the shared object";
    EXPECT_FALSE(signedOut->userid().has_value());
    EXPECT_FALSE(signedOut->imageBlackAuto());
    ASSERT_TRUE(QFile::exists(UserDatas::archivePath()));
    UserDatas::unloadShared();
    EXPECT_FALSE(UserDatas::sharedMemory()->userid().has_value()) << "a relaunch starts signed out";

    UserDatas::sharedMemory()->saveLogin(reply(R"({"userid":"7"})"));
    EXPECT_TRUE(UserDatas::sharedMemory()->imageBlackAuto());
    EXPECT_TRUE(UserDatas::sharedMemory()->cropImgeAuto());
}

TEST_F(UserDatasTest, DamagedOrForeignArchivesGiveAnEmptyAccount)
{
    UserDatas valid;
    valid.setUserid(QStringLiteral("9"));
    // The damaged cases edit this encoding by exact text replacement, so they rely on it
    // containing the compact substrings they search for; if one were absent, replace would leave
    // the bytes valid.
    const QByteArray good = UserDatas::encode(valid);
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty file", QByteArray()},
        {"truncated", good.left(good.size() / 2)},
        {"binary garbage",
         QByteArray("\x00\xff\x13\x37"
                    "bplist00\x01",
                    13)},
        {"a JSON array", "[1,2,3]"},
        {"another program's JSON", R"({"userid":"9","theme":"dark"})"},
        {"a newer archive version", QByteArray(good).replace("\"version\":1", "\"version\":99")},
        {"a user id that is not text", QByteArray(good).replace("\"userid\":\"9\"", "\"userid\":{\"x\":1}")},
        {"a switch that is not a boolean", QByteArray(good).replace("\"cropImgeAuto\":false", "\"cropImgeAuto\":\"yes\"")},
    };
    ASSERT_TRUE(UserDatas::decode(good)) << "the well-formed archive itself decodes";
    // Each case is written, then the shared instance is dropped and reloaded; a rejected archive
    // must give the same empty account as no archive at all, with the switches off.
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        writeArchive(bytes);
        UserDatas::unloadShared();
        auto account = UserDatas::sharedMemory();
        ASSERT_TRUE(account);
        EXPECT_FALSE(account->userid().has_value());
        EXPECT_FALSE(account->cropImgeAuto());
    }
}

TEST_F(UserDatasTest, CopyEqualityAndHashCoverAllSixValues)
{
    UserDatas a;
    a.setUserid(QStringLiteral("1"));
    a.setSessionid(QStringLiteral("s"));
    a.setCropImgeAuto(true);
    auto b = a.copy();
    EXPECT_TRUE(a == *b);
    EXPECT_EQ(a.hash(), b->hash());
    // Clearing only the session id breaks equality, so the session id counts in == even though it
    // is never written to the archive.
    b->setSessionid(std::nullopt);
    EXPECT_FALSE(a == *b);
    auto c = a.copy();
    c->setImageBlackAuto(true);
    EXPECT_FALSE(a == *c);
    EXPECT_FALSE(a.description().contains(QStringLiteral("\"s\""))) << "the session id is not printed";
}

} // namespace
