#pragma once

#include <optional>

#include <QByteArray>
#include <QSizeF>
#include <QString>

// Where the page store keeps its files, and the file operations it does there without ever
// leaving "<documents>/scanimg/<order>/" or following a symbolic link.
namespace app::pagestore {

// What a page file's name ends with.
inline constexpr char kThumbnailSuffix[] = "_small.png";
inline constexpr char kPictureSuffix[] = "_big.png";
// The size of a page's thumbnail in points.
inline constexpr QSizeF kThumbnailSize(100, 140);

// The order id as one folder name: "A-Z a-z 0-9 _ -" as they are, every other byte of the UTF-8
// text as "%XX"; nothing for "", ".", ".." and names longer than a file name may be.
std::optional<QString> orderFolderName(const QString& group);
// Whether the text can name a page: 1 to 64 decimal digits.
bool isPageName(const QString& name);
// Orders two page names as numbers (names of digits of any length), ties broken by the text.
bool pageNameLess(const QString& a, const QString& b);

// "<documents>/scanimg".
QString storeRoot();
// The order's folder when the id is accepted and every folder on the way is a real folder (not a
// link, not a file). With create, missing folders are made; otherwise nothing when one is missing.
std::optional<QString> orderFolder(const QString& group, bool create);
// The page file "<folder>/<name><suffix>".
QString pageFile(const QString& folder, const QString& name, const char* suffix);

// What the file system says about the item itself at the path (links are not followed).
enum class ItemKind { Missing, File, Folder, Link, Other };
ItemKind itemKind(const QString& path);
// The bytes of a regular file; nothing when it is missing, a link or cannot be read.
std::optional<QByteArray> readRegularFile(const QString& path);
// Removes the item at the path: a folder with everything in it, anything else (a link included)
// by itself. Links found inside are removed, their targets are left alone. A folder is first
// renamed to a hidden name in the same parent and only then emptied, so that a process stopped
// part-way leaves it whole where it was or wholly out of sight (see isSetAsideName).
void removeItem(const QString& path);
// Whether the name is that of a folder set aside by removeItem() and not yet removed:
// ".deleting-" and 16 hexadecimal digits. No order folder has such a name.
bool isSetAsideName(const QString& name);

} // namespace app::pagestore
