/*
 * Receives an upload under a random temporary name and gives it its final name only after the
 * bytes, then the folder entry, have reached the disk. ok_ turns false on a failed open or write.
 * done_ says the temporary name needs no more removing, so discard(), and with it the destructor,
 * does nothing after a commit or a failed open.
 */
#include "IncomingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include "Secrets.h"

namespace wsserver {

namespace {

// Makes the folder's entries (a rename into it) durable.
bool syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

IncomingFile::IncomingFile(const QString& folder)
    : file_(QDir(folder).filePath(QString::fromLatin1(kPrefix) + randomHex(12) + QStringLiteral(".part")))
{
    ok_ = file_.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    done_ = !ok_;
}

IncomingFile::~IncomingFile()
{
    discard();
}

bool IncomingFile::write(const char* data, std::size_t size)
{
    if (!ok_ || done_)
        return false;
    // Keeps the first 16 bytes however the writes are split: a 10-byte write and then another
    // 10-byte one store 10 bytes, then 6.
    if (head_.size() < 16)
        head_.append(data, static_cast<qsizetype>(std::min<std::size_t>(size, 16 - head_.size())));
    if (file_.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
        ok_ = false;
        return false;
    }
    size_ += static_cast<std::int64_t>(size);
    return true;
}

bool IncomingFile::commit(const QString& finalPath)
{
    if (!ok_ || done_)
        return false;
    // The fsync needs the open handle, so it comes before close().
    const bool written = file_.flush() && ::fsync(file_.handle()) == 0;
    file_.close();
    if (!written || !QFile::rename(file_.fileName(), finalPath)) {
        discard();
        return false;
    }
    done_ = true;
    // The file must be there for good before anything records it.
    if (!syncFolder(QFileInfo(finalPath).absolutePath())) {
        QFile::remove(finalPath);
        return false;
    }
    return true;
}

void IncomingFile::discard()
{
    if (done_ && !file_.isOpen())
        return;
    file_.close();
    QFile::remove(file_.fileName());
    done_ = true;
    ok_ = false;
}

} // namespace wsserver
