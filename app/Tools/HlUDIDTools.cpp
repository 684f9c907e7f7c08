/*
 * Provides general helpers: an MD5 text, JPEG data shrunk by stepping the quality down, a text for
 * any JSON value, and finding the top-most controller to show a warning alert on. The compressor
 * takes its encoder as a parameter, with the JPEG codec as the default. Its loop therefore runs
 * the same with any encoder. None of these helpers keeps state between calls.
 */
#include "Tools/HlUDIDTools.h"

#include <cmath>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include "platform/core/JsonText.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace app {

QString HlUDIDTools::md532BitUpper(const QString& text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5);
    // toHex yields lower-case digits, hence the toUpper.
    return QString::fromLatin1(digest.toHex()).toUpper();
}

QByteArray HlUDIDTools::compressOriginalImage(const QImage& image, double maxKBytes)
{
    return compressOriginalImage(
        image, maxKBytes, [](const QImage& pixels, double quality) { return plat::ImageCodec::encodeJpeg(pixels, quality); });
}

QByteArray HlUDIDTools::compressOriginalImage(const QImage& image, double maxKBytes, const ImageEncoder& encode)
{
    if (image.isNull() || !encode)
        return {};
    // 0.9 is never tried.
    static constexpr double kLowerQualities[] = {0.8, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2, 0.1};
    // Data that already fits at quality 1.0 is returned without a second encoding.
    QByteArray data = encode(image, 1.0);
    for (const double quality : kLowerQualities) {
        // Only data larger than the limit is encoded again (a kilobyte is 1000 bytes here).
        if (!(data.size() / 1000.0 > maxKBytes))
            break;
        const qsizetype previousSize = data.size();
        data = encode(image, quality);
        if (data.size() == previousSize)
            break; // lowering the quality no longer changes the size
    }
    return data;
}

QString HlUDIDTools::StringForSomeTag(const QJsonObject& row, const QString& key)
{
    const QJsonValue value = row.value(key);
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return QStringLiteral("");
    case QJsonValue::String: {
        const QString text = value.toString();
        return text == QLatin1String("(null)") ? QStringLiteral("") : text;
    }
    case QJsonValue::Double:
        // When jsonNumberText gives no text for the number, the result is empty.
        return plat::jsonNumberText(value).value_or(QString());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    // Reached only for a value type outside the cases listed above.
    return QStringLiteral("");
}

plat::ViewController* HlUDIDTools::currentViewController()
{
    plat::Window* window = plat::Window::keyWindow();
    plat::ViewController* vc = window ? window->rootViewController() : nullptr;
    // There is no tab bar controller on this platform, so a pass has two steps.
    while (vc) {
        // Example: a root navigation controller showing A, where A presents B. The first pass
        // moves to A, then to B. A second pass starts at B, and ends there if B presents nothing.
        if (auto* nav = qobject_cast<plat::NavigationController*>(vc)) {
            // An empty navigation controller is itself the answer.
            if (plat::ViewController* visible = nav->visibleViewController())
                vc = visible;
        }
        plat::ViewController* presented = vc->presentedViewController();
        if (!presented)
            break;
        vc = presented;
    }
    return vc;
}

void HlUDIDTools::ShowAlertWarn(const QString& message, plat::ViewController* vc)
{
    if (!vc)
        return;
    auto* alert = new plat::AlertController(QStringLiteral("提示"), message);
    alert->addAction(QStringLiteral("确定"), plat::AlertController::ActionStyle::Cancel);
    // Refused when vc already presents a controller; the alert is then released.
    vc->presentViewController(alert, true);
}

} // namespace app
