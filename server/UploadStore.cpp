/*
 * Keeps uploaded PDFs in one folder under names the server makes. The constructor creates the
 * folder and deletes temporary files left by IncomingFile, matched by its prefix. commit and store
 * move a finished IncomingFile to a new name, and removeUnrecorded deletes server-named files that
 * the caller's set does not list.
 */
#include "UploadStore.h"

#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include "IncomingFile.h"
#include "Secrets.h"

namespace wsserver {

UploadStore::UploadStore(const QString& folder)
    : folder_(QDir(folder).absolutePath())
{
    QDir dir(folder_);
    if (!dir.mkpath(QStringLiteral(".")))
        throw std::runtime_error("cannot create the uploads folder " + folder_.toStdString());
    const QStringList leftovers = dir.entryList({QString::fromLatin1(IncomingFile::kPrefix) + QLatin1Char('*')},
                                                QDir::Files | QDir::Hidden);
    for (const QString& name : leftovers)
        dir.remove(name);
}

QString UploadStore::pathOf(const QString& storedName) const
{
    return QDir(folder_).filePath(storedName);
}

QString UploadStore::newName(const QDateTime& when)
{
    // The name is the date and time followed by 16 hex characters. The random part keeps two
    // uploads made in the same second apart, and the form matches the pattern in removeUnrecorded.
    return when.toString(QStringLiteral("yyyyMMdd-HHmmss-")) + randomHex(8) + QStringLiteral(".pdf");
}

QString UploadStore::commit(IncomingFile& file, const QDateTime& when) const
{
    const QString name = newName(when);
    // Returns a null QString when the commit fails; callers test it with isNull.
    return file.commit(pathOf(name)) ? name : QString();
}

QString UploadStore::store(const QByteArray& bytes, const QDateTime& when) const
{
    IncomingFile file(folder_);
    if (!file.write(bytes.constData(), static_cast<std::size_t>(bytes.size())))
        return QString();
    return commit(file, when);
}

void UploadStore::remove(const QString& storedName) const
{
    QFile::remove(pathOf(storedName));
}

int UploadStore::removeUnrecorded(const QSet<QString>& recorded) const
{
    // Only names of the newName form are touched, so other files in the folder survive.
    static const QRegularExpression serverName(QStringLiteral("^\\d{8}-\\d{6}-[0-9a-f]{16}\\.pdf$"));
    int removed = 0;
    for (const QString& name : QDir(folder_).entryList(QDir::Files)) {
        if (serverName.match(name).hasMatch() && !recorded.contains(name) && QFile::remove(pathOf(name)))
            ++removed;
    }
    return removed;
}

} // namespace wsserver
