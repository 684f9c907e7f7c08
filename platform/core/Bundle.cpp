/*
 * Answers the bundle's information keys from build-time constants and loads named images from the
 * Qt resource tree under ":/images/", keeping each decoded picture in a process-wide cache that a
 * mutex guards, so any thread may ask.
 */
#include "platform/core/Bundle.h"

#include <mutex>

#include <QFile>
#include <QHash>

namespace plat::Bundle {

QVariant infoValue(const QString& key)
{
    if (key == QLatin1String("CFBundleShortVersionString"))
        return QStringLiteral(WS_VERSION_SHORT);
    if (key == QLatin1String("CFBundleVersion"))
        return QStringLiteral(WS_BUILD_NUMBER);
    if (key == QLatin1String("CFBundleName"))
        return QStringLiteral("Workshop Scan");
    return {};
}

namespace {

QImage loadImageNamed(const QString& name)
{
    // Suffixes are tried in this order, so a name that has both a "@2x" and a plain PNG gives the
    // "@2x" one; the first file that exists is returned even when it decodes to a null image.
    for (const QString& suffix : {QStringLiteral("@2x.png"), QStringLiteral(".png"), QStringLiteral(".jpg")}) {
        const QString path = QStringLiteral(":/images/") + name + suffix;
        if (QFile::exists(path)) {
            QImage image(path);
            // A "@2x" file gets ratio 2 so it paints at half its pixel size: a 200×100 picture is
            // drawn as 100×50.
            if (!image.isNull() && suffix.startsWith(QLatin1Char('@')))
                image.setDevicePixelRatio(2.0);
            return image;
        }
    }
    return {};
}

} // namespace

QImage imageNamed(const QString& name)
{
    if (name.isEmpty())
        return {};
    // Each picture is decoded once; callers share it (a caller that paints into its copy detaches).
    static std::mutex mutex;
    static QHash<QString, QImage> decoded;
    std::lock_guard lock(mutex);
    auto found = decoded.constFind(name);
    // A name with no resource is cached too, as a null image, so its files are searched only once.
    if (found == decoded.constEnd())
        found = decoded.insert(name, loadImageNamed(name));
    return *found;
}

} // namespace plat::Bundle
