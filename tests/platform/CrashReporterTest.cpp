#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <ostream>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include "platform/core/Bundle.h"
#include "platform/core/Paths.h"
#include "platform/system/CrashReporter.h"
#include "support/TestEnvironment.h"

namespace {

const char kAppId[] = "3f9a1c07be";

// A death-test child of the thread-safe style is a fresh run of this binary with a temporary
// folder of its own. The parent's folder is handed down in the environment so that both look at
// the same crash folder; the child's own folder is removed, since the child never gets to.
QString sharedRoot()
{
    static const char key[] = "WS_CRASH_TEST_ROOT";
    const QString own = QFileInfo(testenv::documentsDirectory()).absolutePath();
    if (!qEnvironmentVariableIsSet(key))
        qputenv(key, QFile::encodeName(own));
    return QString::fromLocal8Bit(qgetenv(key));
}

void prepareChild(const QString& documents)
{
    const QString own = QFileInfo(testenv::documentsDirectory()).absolutePath();
    if (own != sharedRoot())
        QDir(own).removeRecursively();
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    plat::setDocumentsDirectory(documents);
}

QSet<QString> reportsIn(const QString& dir)
{
    const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Hidden);
    return {names.begin(), names.end()};
}

int* volatile nowhere = nullptr;
volatile bool stopRecursing = false;

[[gnu::noinline]] int recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = char(depth);
    if (stopRecursing)
        return frame[0];
    return recurse(depth + 1) + frame[0];
}

struct CrashCase {
    const char* name;
    int signal;
    const char* signalName;
    void (*crash)();
    const char* extraLine; // a further line the report must hold, or null
};

void PrintTo(const CrashCase& c, std::ostream* os)
{
    *os << c.name;
}

void raiseSegv()
{
    raise(SIGSEGV);
}
// The write must reach the processor as a real fault, also in a build that checks for null stores.
__attribute__((no_sanitize("null"), noinline)) void writeThroughNull()
{
    *nowhere = 42;
}
void callAbort()
{
    std::abort();
}
void raiseBus()
{
    raise(SIGBUS);
}
void raiseIll()
{
    raise(SIGILL);
}
void raiseFpe()
{
    raise(SIGFPE);
}
void overflowStack()
{
    // A known limit, so that the overflow comes quickly whatever the shell allows.
    rlimit stack{};
    getrlimit(RLIMIT_STACK, &stack);
    if (stack.rlim_cur == RLIM_INFINITY || stack.rlim_cur > 8u << 20) {
        stack.rlim_cur = 8u << 20;
        setrlimit(RLIMIT_STACK, &stack);
    }
    recurse(0);
}

class CrashReporterDeath : public ::testing::TestWithParam<CrashCase> {};

TEST_P(CrashReporterDeath, ReportNamesSignalAppAndVersionWithABacktraceAndTheProcessStillDies)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CrashCase& c = GetParam();
    const QString root = sharedRoot();
    const QString documents = QDir(root).filePath(QStringLiteral("Documents"));
    plat::setDocumentsDirectory(documents); // what the child uses; it is this run's folder anyway
    const QString crashDir = plat::CrashReporter::crashDirectory();
    ASSERT_EQ(crashDir, QDir(root).filePath(QStringLiteral("crashes")));
    const QSet<QString> before = reportsIn(crashDir);
    const long long startedAt = static_cast<long long>(std::time(nullptr));

    EXPECT_EXIT(
        {
            prepareChild(documents);
            plat::CrashReporter::start(QString::fromLatin1(kAppId));
            plat::CrashReporter::start(QStringLiteral("ffffffffff")); // later starts change nothing
            c.crash();
        },
        ::testing::KilledBySignal(c.signal), "");

    const long long endedAt = static_cast<long long>(std::time(nullptr));
    const QSet<QString> added = reportsIn(crashDir) - before;
    ASSERT_EQ(added.size(), 1) << "new files: " << QStringList(added.values()).join(u' ').toStdString();
    const QString name = *added.begin();
    EXPECT_TRUE(name.startsWith(QLatin1String("crash-")) && name.endsWith(QLatin1String(".txt"))) << name.toStdString();

    QFile file(QDir(crashDir).filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(file.readAll());
    SCOPED_TRACE(report.toStdString());

    EXPECT_TRUE(report.contains(QStringLiteral("Signal: %1 (%2)\n").arg(c.signal).arg(QLatin1String(c.signalName))));
    EXPECT_TRUE(report.contains(QStringLiteral("App id: %1\n").arg(QLatin1String(kAppId))));
    EXPECT_FALSE(report.contains(QLatin1String("ffffffffff")));
    const QString version = plat::Bundle::infoValue(QStringLiteral("CFBundleShortVersionString")).toString() +
        QStringLiteral(" (") + plat::Bundle::infoValue(QStringLiteral("CFBundleVersion")).toString() + u')';
    EXPECT_TRUE(report.contains(QStringLiteral("Version: %1\n").arg(version)));
    if (c.extraLine) {
        EXPECT_TRUE(report.contains(QLatin1String(c.extraLine)));
    }

    // The time, written by hand in the handler, agrees with the clock and with a calendar.
    const QRegularExpressionMatch time =
        QRegularExpression(QStringLiteral(R"(Time: (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) UTC \((\d+) seconds since 1970\))"))
            .match(report);
    ASSERT_TRUE(time.hasMatch());
    const long long seconds = time.captured(2).toLongLong();
    EXPECT_GE(seconds, startedAt);
    EXPECT_LE(seconds, endedAt);
    EXPECT_EQ(time.captured(1), QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));

    // At least one resolved frame, and one in this program, which is where the crash happened.
    const qsizetype traceStart = report.indexOf(QLatin1String("Backtrace:\n"));
    const qsizetype traceEnd = report.indexOf(QLatin1String("End of report\n"));
    ASSERT_GE(traceStart, 0);
    ASSERT_GT(traceEnd, traceStart);
    const QStringList frames = report.mid(traceStart, traceEnd - traceStart).split(u'\n', Qt::SkipEmptyParts).mid(1);
    const QRegularExpression frame(QStringLiteral(R"(\[0x[0-9a-f]+\]$)"));
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [&](const QString& l) { return frame.match(l).hasMatch(); }));
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), [&](const QString& l) { return l.contains(program); }));
}

INSTANTIATE_TEST_SUITE_P(FatalSignals, CrashReporterDeath,
                         ::testing::Values(CrashCase{"RaisedSegv", SIGSEGV, "SIGSEGV", raiseSegv, nullptr},
                                           CrashCase{"NullWrite", SIGSEGV, "SIGSEGV", writeThroughNull,
                                                     "Address: 0x0000000000000000\n"},
                                           CrashCase{"StackOverflow", SIGSEGV, "SIGSEGV", overflowStack, "Address: 0x"},
                                           CrashCase{"Abort", SIGABRT, "SIGABRT", callAbort, nullptr},
                                           CrashCase{"RaisedBus", SIGBUS, "SIGBUS", raiseBus, nullptr},
                                           CrashCase{"RaisedIll", SIGILL, "SIGILL", raiseIll, nullptr},
                                           CrashCase{"RaisedFpe", SIGFPE, "SIGFPE", raiseFpe, nullptr}),
                         [](const ::testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

TEST(CrashReporterDeathNoFolder, WithoutAUsableFolderTheProcessStillDiesOfItsSignal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // "crashes" is taken by a plain file: no folder can be made, no report can be written.
    const QString root = QDir(sharedRoot()).filePath(QStringLiteral("blocked"));
    QDir().mkpath(root);
    QFile blocker(QDir(root).filePath(QStringLiteral("crashes")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    EXPECT_EXIT(
        {
            prepareChild(QDir(root).filePath(QStringLiteral("Documents")));
            plat::CrashReporter::start(QString::fromLatin1(kAppId));
            writeThroughNull();
        },
        ::testing::KilledBySignal(SIGSEGV), "");

    EXPECT_TRUE(QFileInfo(blocker.fileName()).isFile());
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("crashes")});
}

} // namespace
