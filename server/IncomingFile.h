#pragma once

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace wsserver {

// A file being received: written under a temporary name in the uploads folder and given its
// final name only by commit(), so a file under a final name is always complete. A file that is
// never committed is removed when this object goes.
class IncomingFile {
public:
    static constexpr const char* kPrefix = ".incoming-";

    explicit IncomingFile(const QString& folder);
    ~IncomingFile();
    IncomingFile(const IncomingFile&) = delete;
    IncomingFile& operator=(const IncomingFile&) = delete;

    // Whether the temporary file could be created and every write so far succeeded.
    bool ok() const { return ok_; }
    // Appends bytes; returns false when the file cannot take them.
    bool write(const char* data, std::size_t size);
    // Bytes written so far.
    std::int64_t size() const { return size_; }
    // The first bytes written (up to 16), for checking the file's kind.
    const QByteArray& head() const { return head_; }

    // Flushes the bytes to disk, renames the file to finalPath and makes the rename durable;
    // false when that fails (the file is then removed).
    bool commit(const QString& finalPath);
    // Removes the temporary file now; later writes are refused.
    void discard();

private:
    QFile file_;
    QByteArray head_;
    std::int64_t size_ = 0;
    bool ok_ = false;
    bool done_ = false;
};

} // namespace wsserver
