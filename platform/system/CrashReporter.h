#pragma once

#include <QString>

namespace plat {

// Writes a short text report when the process dies of a fatal signal (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT): signal, time, application identifier, build version and a backtrace. Reports
// stay on the device in crashDirectory(); nothing is sent anywhere. After writing, the signal's
// default action is restored and the signal raised again, so the process still dies of it.
class CrashReporter {
public:
    // Prepares everything the handler needs (folder, texts, alternate signal stack, unwinder) and
    // installs the handlers. Effective once per process; later calls do nothing. Call it on the
    // main thread early in the launch: the alternate stack (for a crash by stack overflow) serves
    // that thread.
    static void start(const QString& appId);
    // "crashes" beside the documents folder: the folder in use once started, else the one that
    // start() would use now.
    static QString crashDirectory();
};

} // namespace plat
