#pragma once

#include <optional>

#include <QJsonValue>
#include <QString>

namespace app {

// Where the update manifest is fetched from: the user default "UpdateManifestURL", else
// kDefaultUpdateManifestURL.
inline const QString kUpdateManifestURLKey = QStringLiteral("UpdateManifestURL");
inline const QString kDefaultUpdateManifestURL = QStringLiteral("http://update.workshop-scan.example/manifest.json");
QString updateManifestURL();

// What a manifest offers when its build is newer than the running one. The texts are the
// manifest's own, nothing when the manifest has no text there.
struct UpdateOffer {
    std::optional<QString> versionName;
    std::optional<QString> note;
    std::optional<QString> url;
    bool forced = false;
};

// Reading the update manifest: {"debug": {"iosversionCode", "iosversionName", "iosversionNote",
// "iosUrl", "iosForced"}}. Any thread.
namespace UpdateManifest {

// A text's leading decimal integer after optional white space and sign, 0 when it has none; as a
// signed 32-bit integer, saturated.
qint32 leadingInteger(const QString& text);
// The integer value of a build number or flag: a number's integer part (saturated to 32 bits), a
// text's leadingInteger. Nothing for any other kind (null, boolean, array, object, missing).
std::optional<qint32> integerValue(const QJsonValue& value);

// The offer of a manifest reply when its build number is strictly above the running one; nothing
// when the reply is not an object with a "debug" object whose "iosversionCode" has an integer
// value, or when that value is not greater. "iosForced" forces the update only with the value 1.
std::optional<UpdateOffer> offerFrom(const std::optional<QJsonValue>& reply, const QString& runningBuild);

} // namespace UpdateManifest

} // namespace app
