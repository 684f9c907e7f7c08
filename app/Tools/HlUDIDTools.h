#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include "platform/graphics/Image.h"

namespace plat {
class ViewController;
}

namespace app {

// The app's toolbox of class methods.
class HlUDIDTools {
public:
    HlUDIDTools() = delete;

    // MD5 of the text's UTF-8 bytes as 32 upper-case hexadecimal digits.
    static QString md532BitUpper(const QString& text);
    // JPEG data of the picture of about maxKBytes kilobytes (1000 bytes) at most: quality 1.0,
    // then 0.8 down to 0.1 until the data fits or stops shrinking. A null picture gives empty data.
    // Reentrant: callers run it on the global queues.
    static QByteArray compressOriginalImage(const QImage& image, double maxKBytes);
    // The same with the given encoder in place of the JPEG codec.
    using ImageEncoder = std::function<QByteArray(const QImage& image, double quality)>;
    static QByteArray compressOriginalImage(const QImage& image, double maxKBytes, const ImageEncoder& encode);
    // The text stored under the key of the row, or the empty text for a missing key, a JSON null
    // or the text "(null)". A number gives its decimal text, true and false their names, an
    // array or object its compact JSON text.
    static QString StringForSomeTag(const QJsonObject& row, const QString& key);
    // The top-most visible controller of the key window, or null: from the root controller, a
    // navigation controller gives way to its visible controller and a presenting controller to
    // the one it presents, until neither applies.
    static plat::ViewController* currentViewController();
    // A one-button ("确定") warning alert titled "提示" presented on the controller, animated. A
    // null controller, or one that already presents another, shows nothing.
    static void ShowAlertWarn(const QString& message, plat::ViewController* vc);

    // --- Page store -----------------------------------------------------------------------------
    // The pages of every work order live in "<documents>/scanimg/<order>/" as two files per page:
    // "<name>_small.png" (PNG thumbnail) and "<name>_big.png" (JPEG data capped at 800 KB despite
    // the extension). A page is identified by its order id ("group") and its name (digits only).
    // The order id becomes one folder name: "A-Z a-z 0-9 _ -" stay as they are, every other
    // byte of its UTF-8 text is percent-encoded; "", "." and ".." and ids whose folder name would
    // exceed the file system's limit are refused. Page operations never touch anything outside
    // the order's folder and never follow a symbolic link. All methods may run on any thread.

    // The thumbnail of the page, or nothing when it is missing, unreadable or refused.
    static std::optional<plat::Image> getSamllImageFrompath(const QString& group, const QString& name);
    // The picture of the page, or nothing when it is missing, unreadable or refused.
    static std::optional<plat::Image> getBigmageFrompath(const QString& group, const QString& name);
    // Saves one page, replacing one of the same name: the capped JPEG picture first, then the
    // thumbnail (100 x 140 points), each written atomically. False when nothing was saved: a null
    // picture, a refused order id or page name, or a failed write. A page that could not be saved
    // completely is not listed.
    static bool SaveImageBigAndSmal(const plat::Image& image, const QString& group, const QString& name);
    // The picture filling the target size (points), centred and cut off where it overflows, drawn
    // at the screen's scale. A target of (0, 0), or a picture smaller in both dimensions than the
    // target, gives the picture itself.
    static plat::Image getThumbnailWithTargetSize(const plat::Image& image, const QSizeF& tsize);
    // Removes the page's thumbnail, then its picture; a missing page is left as it is.
    static void deleteSmallABigimg(const QString& group, const QString& name);
    // Removes the order's folder with all its pages, if it exists. The folder leaves the listing
    // in one step before it is emptied: a process stopped part-way leaves the order whole or gone,
    // and the next start removes the rest.
    static void deleteALLWithGrop(const QString& group);
    // Removes the whole store (the pages of every order), if it exists, in the same way.
    static void deleteDocumentImages();
    // The size of the whole store in MiB (2^20 bytes): every file and folder item below its root
    // as the file system reports it; 0 when there is no store.
    static float folderSizeAtPath();
    // The size in bytes that the file system reports for the item at the path (a symbolic link
    // counts as itself); 0 when nothing exists there.
    static qint64 fileSizeAtPath(const QString& path);
    // The names of the order's pages (those whose "<digits>_small.png" file lies in the order's
    // folder), sorted by name as a number, which is the order in which they were taken.
    static QStringList ImagenameFromGrop(const QString& group);
    // A PDF with one 1190 x 1684-point page per name, in the list's order (duplicates included),
    // each page's picture stretched over the whole page. A stored picture within the size cap is
    // embedded byte for byte; a larger one goes through the cap first. Nothing for an empty list,
    // and nothing when a page's picture is missing, damaged or refused (reason then says why).
    static std::optional<QByteArray> createPDFFromImgs(const QStringList& names, const QString& group,
                                                       QString* reason = nullptr);
    // A new page name for the order: the current time in milliseconds since 1970 as decimal
    // digits, or the next free number when that one was already handed out for the order or is
    // taken by a page on disk. Never the same name twice per order in this process, whatever the
    // thread.
    static QString newPageName(const QString& group);
    // The order's folder, or nothing when the store refuses the order id.
    static std::optional<QString> orderFolderPath(const QString& group);
};

} // namespace app
