/*
 * Turns order ids and page names into paths under the store root and works on those paths with
 * POSIX calls. Every check goes through lstat, so a link is seen as a link and never as its
 * target. Reads open the item itself and refuse anything that is not a regular file. Folders are
 * removed by first renaming them to a random hidden name beside them, a name that
 * repairAfterInterruption() later recognises through isSetAsideName().
 */
#include "Tools/PageStorePaths.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "platform/core/Paths.h"

namespace app::pagestore {

namespace {

// The longest file name the file systems we run on accept (NAME_MAX).
constexpr qsizetype kMaxFolderName = 255;
// Page names are at most this many digits; the page-file patterns that list and repair pages use
// the same bound.
constexpr qsizetype kMaxPageName = 64;

// A byte of a multi-byte UTF-8 character is negative as a char, so it falls outside every range
// here and gets escaped. '%' is escaped too, which keeps different ids on different folder names.
bool isPlainByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Makes the folder when it is missing; true when a real folder is there afterwards (also when
// another thread made it at the same moment).
bool ensureFolder(const QString& path, bool create)
{
    switch (itemKind(path)) {
    case ItemKind::Folder:
        return true;
    case ItemKind::Missing:
        if (!create)
            return false;
        ::mkdir(QFile::encodeName(path).constData(), 0777);
        return itemKind(path) == ItemKind::Folder;
    default:
        return false; // a file or a link where the folder should be: never used
    }
}

} // namespace

std::optional<QString> orderFolderName(const QString& group)
{
    if (group.isEmpty() || group == QLatin1String(".") || group == QLatin1String(".."))
        return std::nullopt;
    // Example: "a b" gives "a%20b", and "é" (UTF-8 C3 A9) gives "%C3%A9". The length is checked
    // after every byte, so a long id is refused without being encoded to the end.
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString name;
    for (const char c : group.toUtf8()) {
        if (isPlainByte(c)) {
            name += QLatin1Char(c);
        } else {
            const auto byte = static_cast<unsigned char>(c);
            name += QLatin1Char('%');
            name += QLatin1Char(kHex[byte >> 4]);
            name += QLatin1Char(kHex[byte & 0xF]);
        }
        if (name.size() > kMaxFolderName)
            return std::nullopt;
    }
    return name;
}

bool isPageName(const QString& name)
{
    if (name.isEmpty() || name.size() > kMaxPageName)
        return false;
    for (const QChar c : name) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

bool pageNameLess(const QString& a, const QString& b)
{
    // Strips leading zeros but keeps the last character: "007" gives "7", and "000" gives "0".
    const auto significant = [](const QString& s) {
        qsizetype zeros = 0;
        while (zeros + 1 < s.size() && s[zeros] == QLatin1Char('0'))
            ++zeros;
        return QStringView(s).mid(zeros);
    };
    const QStringView x = significant(a);
    const QStringView y = significant(b);
    // A longer significant part is a bigger number, so "9" sorts before "10". Names equal as
    // numbers, such as "07" and "7", fall through to the text order, where "07" comes first.
    if (x.size() != y.size())
        return x.size() < y.size();
    if (const int c = x.compare(y); c != 0)
        return c < 0;
    return a < b;
}

QString storeRoot()
{
    return plat::documentsDirectory() + QStringLiteral("/scanimg");
}

std::optional<QString> orderFolder(const QString& group, bool create)
{
    const std::optional<QString> name = orderFolderName(group);
    if (!name)
        return std::nullopt;
    const QString root = storeRoot();
    // With create, the store root is made too, not only the order's folder.
    if (!ensureFolder(root, create))
        return std::nullopt;
    const QString folder = root + QLatin1Char('/') + *name;
    if (!ensureFolder(folder, create))
        return std::nullopt;
    return folder;
}

QString pageFile(const QString& folder, const QString& name, const char* suffix)
{
    return folder + QLatin1Char('/') + name + QLatin1String(suffix);
}

ItemKind itemKind(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return ItemKind::Missing;
    if (S_ISREG(st.st_mode))
        return ItemKind::File;
    if (S_ISDIR(st.st_mode))
        return ItemKind::Folder;
    if (S_ISLNK(st.st_mode))
        return ItemKind::Link;
    return ItemKind::Other;
}

std::optional<QByteArray> readRegularFile(const QString& path)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a link. fstat then checks
    // the very item that will be read, not the path looked up again.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    // Once this succeeds, QFile owns the descriptor and closes it, so the later returns do not
    // close it by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray data = file.readAll();
    // A read shorter or longer than the size found at open, as when the file changes while it is
    // read, is refused.
    if (file.error() != QFileDevice::NoError || data.size() != st.st_size)
        return std::nullopt;
    return data;
}

void removeItem(const QString& path)
{
    // Only a real folder is emptied; the top item is checked here because a link to a folder
    // would otherwise have its target's contents removed.
    if (itemKind(path) != ItemKind::Folder) {
        QFile::remove(path);
        return;
    }
    // The aside name sits in the same parent, so the rename stays on one file system and moves the
    // folder in one step.
    const QString parent = path.left(path.lastIndexOf(QLatin1Char('/')));
    for (int attempt = 0; attempt < 4; ++attempt) {
        const QString aside = parent +
            QStringLiteral("/.deleting-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        // A random name that is already taken is skipped, and up to 4 names are tried in all.
        if (itemKind(aside) != ItemKind::Missing)
            continue;
        if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) == 0) {
            QDir(aside).removeRecursively();
            return;
        }
        // A failed rename ends the attempts. The folder is then removed in place below.
        break;
    }
    QDir(path).removeRecursively(); // it could not be set aside: removed where it is
}

bool isSetAsideName(const QString& name)
{
    // Lower-case hex matches the base-16 formatting in removeItem(), which pads to 16 digits with
    // '0'.
    static const QRegularExpression pattern(QStringLiteral("^\\.deleting-[0-9a-f]{16}$"));
    return pattern.match(name).hasMatch();
}

} // namespace app::pagestore
