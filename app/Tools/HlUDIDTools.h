#pragma once

#include <functional>

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>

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
};

} // namespace app
