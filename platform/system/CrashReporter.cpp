#include "platform/system/CrashReporter.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/core/Bundle.h"
#include "platform/core/Paths.h"

namespace plat {

namespace {

// Everything the handler reads is prepared by start() in these fixed buffers: the handler itself
// only uses async-signal-safe calls (open, write, link, rename, unlink, close, time, getpid,
// sigaction, raise, nanosleep) and backtrace, whose unwinder start() has already loaded.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 64;

char crashDir[2048];
char appIdText[128];
char versionText[128];
alignas(16) char alternateStack[128 * 1024];

std::atomic<bool> reporting{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs a lock-free flag");

std::once_flag startOnce;
std::mutex directoryMutex;
QString startedDirectory;

// Copies text into a fixed buffer, NUL-terminated, truncating at a character boundary; control
// characters become '?' so that a value cannot add lines of its own to a report.
void copyText(char* target, std::size_t capacity, const QByteArray& text)
{
    std::size_t n = std::min<std::size_t>(std::size_t(text.size()), capacity - 1);
    while (n > 0 && n < std::size_t(text.size()) && (static_cast<unsigned char>(text[qsizetype(n)]) & 0xC0) == 0x80)
        --n; // do not cut a UTF-8 sequence in half
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(text[qsizetype(i)]);
        target[i] = (c < 0x20 || c == 0x7F) ? '?' : char(c);
    }
    target[n] = '\0';
}

QString defaultDirectory()
{
    return QDir(QFileInfo(documentsDirectory()).absolutePath()).filePath(QStringLiteral("crashes"));
}

// ---- async-signal-safe helpers -------------------------------------------------------------

// A fixed-size text under construction; overlong text is cut, never overflows.
struct Text {
    char data[4096];
    std::size_t length = 0;

    void add(const char* s)
    {
        while (*s && length + 1 < sizeof data)
            data[length++] = *s++;
        data[length] = '\0';
    }
    void addUnsigned(unsigned long long value, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n < minDigits && n < int(sizeof digits))
            digits[n++] = '0';
        while (n > 0 && length + 1 < sizeof data)
            data[length++] = digits[--n];
        data[length] = '\0';
    }
    void addSigned(long long value)
    {
        if (value < 0) {
            add("-");
            addUnsigned(0ULL - static_cast<unsigned long long>(value));
        } else {
            addUnsigned(static_cast<unsigned long long>(value));
        }
    }
    void addHex(std::uintptr_t value)
    {
        add("0x");
        char digits[2 * sizeof value];
        for (int i = int(sizeof digits) - 1; i >= 0; --i) {
            digits[i] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        }
        for (char c : digits)
            if (length + 1 < sizeof data)
                data[length++] = c;
        data[length] = '\0';
    }
};

void writeAll(int fd, const char* data, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        length -= std::size_t(n);
    }
}

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "unknown";
    }
}

// Date and time (UTC) from seconds since 1970, by the days-to-civil conversion.
void addUtcTime(Text& out, long long seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    out.addSigned(year);
    out.add("-");
    out.addUnsigned(static_cast<unsigned long long>(month), 2);
    out.add("-");
    out.addUnsigned(static_cast<unsigned long long>(day), 2);
    out.add(" ");
    out.addUnsigned(static_cast<unsigned long long>(rest / 3600), 2);
    out.add(":");
    out.addUnsigned(static_cast<unsigned long long>(rest / 60 % 60), 2);
    out.add(":");
    out.addUnsigned(static_cast<unsigned long long>(rest % 60), 2);
    out.add(" UTC");
}

// Writes the report to a temporary file and gives it its final name only when complete, so a
// report under its final name is never half written.
void writeReport(int sig, const siginfo_t* info)
{
    if (crashDir[0] == '\0')
        return;
    const long long now = static_cast<long long>(::time(nullptr));
    const long long pid = static_cast<long long>(::getpid());

    Text stem;
    stem.add(crashDir);
    stem.add("/crash-");
    stem.addSigned(now);
    stem.add("-");
    stem.addSigned(pid);

    Text temporary = stem;
    temporary.add(".tmp");
    ::unlink(temporary.data);
    const int fd = ::open(temporary.data, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return;

    Text head;
    head.add("Crash report\nSignal: ");
    head.addSigned(sig);
    head.add(" (");
    head.add(signalName(sig));
    head.add(")\n");
    if (info && info->si_code > 0 && sig != SIGABRT) { // raised by the hardware: where it happened
        head.add("Code: ");
        head.addSigned(info->si_code);
        head.add("\nAddress: ");
        head.addHex(reinterpret_cast<std::uintptr_t>(info->si_addr));
        head.add("\n");
    }
    head.add("Time: ");
    addUtcTime(head, now);
    head.add(" (");
    head.addSigned(now);
    head.add(" seconds since 1970)\nApp id: ");
    head.add(appIdText);
    head.add("\nVersion: ");
    head.add(versionText);
    head.add("\nProcess: ");
    head.addSigned(pid);
    head.add("\nBacktrace:\n");
    writeAll(fd, head.data, head.length);

    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    if (count > 0)
        ::backtrace_symbols_fd(frames, count, fd);
    writeAll(fd, "End of report\n", 14);
    ::fsync(fd);
    ::close(fd);

    // A new file: never replace an earlier report of the same second and process.
    for (int attempt = 0; attempt < 100; ++attempt) {
        Text final = stem;
        if (attempt > 0) {
            final.add("-");
            final.addSigned(attempt);
        }
        final.add(".txt");
        if (::link(temporary.data, final.data) == 0) {
            ::unlink(temporary.data);
            return;
        }
        if (errno != EEXIST) { // a file system without hard links
            ::rename(temporary.data, final.data);
            return;
        }
    }
}

void handleFatalSignal(int sig, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    if (!reporting.exchange(true)) {
        writeReport(sig, info);
    } else {
        // Another thread is writing its report: give it time to finish before this one ends the
        // process.
        for (int i = 0; i < 100; ++i) {
            timespec pause{0, 20 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    // The signal is blocked while this handler runs: it is delivered, with its default action,
    // as soon as the handler returns (a fault also repeats when its instruction runs again).
    ::raise(sig);
    errno = savedErrno;
}

void install(const QString& appId)
{
    const QString dir = defaultDirectory();
    QDir().mkpath(dir);
    {
        std::lock_guard lock(directoryMutex);
        startedDirectory = dir;
    }
    const QByteArray dirBytes = QFile::encodeName(dir);
    if (std::size_t(dirBytes.size()) + 64 < sizeof crashDir) // room for the file name
        copyText(crashDir, sizeof crashDir, dirBytes);

    copyText(appIdText, sizeof appIdText, appId.toUtf8());
    const QString version = Bundle::infoValue(QStringLiteral("CFBundleShortVersionString")).toString() + QStringLiteral(" (") +
        Bundle::infoValue(QStringLiteral("CFBundleVersion")).toString() + QStringLiteral(")");
    copyText(versionText, sizeof versionText, version.toUtf8());

    // A stack of its own for the handler, so that a stack overflow can still be reported. Kept
    // when the thread already has one.
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t stack{};
        stack.ss_sp = alternateStack;
        stack.ss_size = sizeof alternateStack;
        ::sigaltstack(&stack, nullptr);
    }

    // The first backtrace() loads the unwinder, which may allocate: do it now, not in a crash.
    void* warmUp[4];
    ::backtrace(warmUp, 4);

    struct sigaction action {};
    action.sa_sigaction = handleFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals)
        sigaddset(&action.sa_mask, sig);
    for (int sig : kFatalSignals)
        ::sigaction(sig, &action, nullptr);
}

} // namespace

void CrashReporter::start(const QString& appId)
{
    std::call_once(startOnce, [&] { install(appId); });
}

QString CrashReporter::crashDirectory()
{
    {
        std::lock_guard lock(directoryMutex);
        if (!startedDirectory.isEmpty())
            return startedDirectory;
    }
    return defaultDirectory();
}

} // namespace plat
