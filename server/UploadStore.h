#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>

namespace wsserver {

class IncomingFile;

// The folder of the uploaded PDFs. Every stored file has a name the server made; no name from a
// request is ever used on disk.
class UploadStore {
public:
    // Creates the folder when missing and removes files left half-received by an earlier run;
    // throws std::runtime_error when the folder cannot be made.
    explicit UploadStore(const QString& folder);

    const QString& folder() const { return folder_; }
    QString pathOf(const QString& storedName) const;

    // A new, unique file name for a file received at the given time.
    static QString newName(const QDateTime& when);

    // Commits a received file under a new name; returns the name, or a null text on failure.
    QString commit(IncomingFile& file, const QDateTime& when) const;
    // Stores bytes as a new file; returns its name, or a null text on failure.
    QString store(const QByteArray& bytes, const QDateTime& when) const;
    // Removes a stored file (used when its record could not be written).
    void remove(const QString& storedName) const;
    // Removes the stored files that no upload names: a file is stored before its upload is
    // recorded, so a crash in between leaves one, of an upload never acknowledged. Files under
    // names the server does not make are left alone. Returns how many were removed.
    int removeUnrecorded(const QSet<QString>& recorded) const;

private:
    QString folder_;
};

} // namespace wsserver
