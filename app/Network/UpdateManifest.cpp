/*
 * Reads the update manifest: updateManifestURL picks the configured or the default address, and
 * offerFrom walks the reply down to its "debug" object, compares its build number with the running
 * one through integerValue and leadingInteger, and copies the texts and forced flag into an
 * UpdateOffer. Every number is clamped to 32 bits by saturated, so an oversized value compares as
 * the maximum.
 */
#include "Network/UpdateManifest.h"

#include <cmath>
#include <limits>

#include <QJsonObject>

#include "platform/core/UserDefaults.h"

namespace app {

namespace {

constexpr qint32 kForced = 1;

// Clamps at both ends before the cast, because converting an out-of-range double to qint32 is
// undefined.
qint32 saturated(double value)
{
    if (value >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (value <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(value);
}

std::optional<QString> textOf(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

} // namespace

QString updateManifestURL()
{
    const QString configured = plat::UserDefaults::standard().stringForKey(kUpdateManifestURLKey);
    // An empty configured value falls back to the default address.
    return configured.isEmpty() ? kDefaultUpdateManifestURL : configured;
}

namespace UpdateManifest {

qint32 leadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Accumulated as a double: past the 32-bit range it only needs to stay past it.
    double magnitude = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i)
        magnitude = std::min(magnitude * 10 + (text.at(i).unicode() - '0'), 1e12);
    return saturated(negative ? -magnitude : magnitude);
}

std::optional<qint32> integerValue(const QJsonValue& value)
{
    if (value.isDouble())
        return saturated(std::trunc(value.toDouble()));
    if (value.isString())
        return leadingInteger(value.toString());
    return std::nullopt;
}

std::optional<UpdateOffer> offerFrom(const std::optional<QJsonValue>& reply, const QString& runningBuild)
{
    if (!reply || !reply->isObject())
        return std::nullopt;
    const QJsonValue debug = reply->toObject().value(QStringLiteral("debug"));
    if (!debug.isObject())
        return std::nullopt;
    const QJsonObject manifest = debug.toObject();
    const std::optional<qint32> offered = integerValue(manifest.value(QStringLiteral("iosversionCode")));
    // The running build goes through leadingInteger too: with running "12", an offered 13 gives an
    // offer and 12 gives nothing.
    if (!offered || *offered <= leadingInteger(runningBuild))
        return std::nullopt;

    UpdateOffer offer;
    offer.versionName = textOf(manifest.value(QStringLiteral("iosversionName")));
    offer.note = textOf(manifest.value(QStringLiteral("iosversionNote")));
    offer.url = textOf(manifest.value(QStringLiteral("iosUrl")));
    // Compares the optional with 1: the number 1 or the text "1" forces the update, while true, 2
    // or a missing value does not.
    offer.forced = integerValue(manifest.value(QStringLiteral("iosForced"))) == kForced;
    return offer;
}

} // namespace UpdateManifest

} // namespace app
