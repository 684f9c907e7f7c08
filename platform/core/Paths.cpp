/*
 * Resolves the documents folder on every call from a mutex-guarded configured path, then the
 * environment, then the standard location, and creates it before returning its absolute path.
 */
#include "platform/core/Paths.h"

#include <mutex>

#include <QDir>
#include <QStandardPaths>

namespace plat {

namespace {
std::mutex pathMutex;
QString configuredDocuments;
} // namespace

QString documentsDirectory()
{
    QString path;
    {
        std::lock_guard lock(pathMutex);
        path = configuredDocuments;
    }
    // An empty configured path counts as unset, so setDocumentsDirectory(QString()) falls back to
    // the environment.
    if (path.isEmpty()) {
        const QByteArray env = qgetenv("WS_DOCUMENTS");
        path = env.isEmpty()
            ? QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("Documents"))
            : QString::fromLocal8Bit(env);
    }
    QDir().mkpath(path);
    return QDir(path).absolutePath();
}

void setDocumentsDirectory(const QString& path)
{
    std::lock_guard lock(pathMutex);
    configuredDocuments = path;
}

} // namespace plat
