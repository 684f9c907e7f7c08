// workshop-server: the stand-in workshop server.
//
//   workshop-server --port N --data DIR [--demo] [--max-upload-mb N] [--manifest FILE]
//
// Listens on 127.0.0.1 only. The first line on stdout is "listening on 127.0.0.1:<port>".
// DIR holds the database (workshop.db) and the uploaded PDFs (uploads/). SIGTERM or SIGINT stops
// the server: it stops accepting at once and gives requests in flight a short grace.

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "Database.h"
#include "DemoSeed.h"
#include "GuardedServer.h"
#include "Routes.h"
#include "ServerOptions.h"
#include "UploadStore.h"

using namespace wsserver;

namespace {

int fail(const std::string& message)
{
    std::fprintf(stderr, "workshop-server: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    const std::optional<ServerOptions> options = parseOptions(argc, argv, &error);
    if (!options) {
        if (error.empty()) {
            std::fputs(usageText().c_str(), stdout);
            return 0;
        }
        std::fprintf(stderr, "workshop-server: %s\n%s", error.c_str(), usageText().c_str());
        return 2;
    }

    // SIGTERM and SIGINT are taken by one thread of our own (sigwait), never by a handler that
    // interrupts the server's threads; every thread started from here on inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    // The database holds password hashes and the folder other people's documents: owner only.
    umask(0077);

    try {
        const QFileInfo manifest(QString::fromStdString(options->manifestFile));
        if (!options->manifestFile.empty() && !(manifest.isFile() && manifest.isReadable()))
            return fail("cannot read the manifest " + options->manifestFile);
        const QDir dataDir(QString::fromStdString(options->dataDir));
        if (!dataDir.mkpath(QStringLiteral(".")))
            return fail("cannot create the data folder " + options->dataDir);
        Database database(dataDir.filePath(QStringLiteral("workshop.db")));
        const UploadStore uploads(dataDir.filePath(QStringLiteral("uploads")));
        if (const int removed = uploads.removeUnrecorded(database.storedNames()))
            std::fprintf(stderr, "workshop-server: removed %d stored files of uploads never recorded\n", removed);
        if (options->demo && seedDemo(database, uploads, QDateTime::currentDateTime()))
            std::fprintf(stderr, "workshop-server: demo workshop seeded (workers 8001 to 8004)\n");

        GuardedServer server;
        server.set_tcp_nodelay(true);
        // Plain SO_REUSEADDR: a port already taken by another server is an error, never shared.
        server.set_socket_options([](int sock) {
            const int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        Routes routes(database, uploads, options->maxUploadBytes, options->manifestFile);
        routes.install(server);

        const std::string host = "127.0.0.1";
        int port = options->port;
        if (port == 0)
            port = server.bind_to_any_port(host);
        else if (!server.bind_to_port(host, port))
            port = -1;
        if (port <= 0)
            return fail("cannot listen on " + host + ":" + std::to_string(options->port));
        std::printf("listening on %s:%d\n", host.c_str(), port);
        std::fflush(stdout);

        std::atomic<bool> listening{true};
        std::thread stopper([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            // Stopping only acts while the server runs; repeat it until the listening loop has
            // ended, so that a signal arriving just before the loop starts is not lost.
            while (listening) {
                server.beginStop();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        const bool listened = server.listen_after_bind();
        listening = false;
        kill(getpid(), SIGTERM); // wakes the stopper when the loop ended by itself
        stopper.join();
        std::fprintf(stderr, "workshop-server: stopped\n");
        return listened ? 0 : 1;
    } catch (const std::exception& failure) {
        return fail(failure.what());
    }
}
