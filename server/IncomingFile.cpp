#include "IncomingFile.h"

#include <unistd.h>

#include <QDir>

#include "Secrets.h"

namespace wsserver {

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
    const bool written = file_.flush() && ::fsync(file_.handle()) == 0;
    file_.close();
    if (!written || !QFile::rename(file_.fileName(), finalPath)) {
        discard();
        return false;
    }
    done_ = true;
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
