#include "platform/core/Bundle.h"

#include <QFile>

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

QImage imageNamed(const QString& name)
{
    if (name.isEmpty())
        return {};
    for (const QString& suffix : {QStringLiteral("@2x.png"), QStringLiteral(".png"), QStringLiteral(".jpg")}) {
        const QString path = QStringLiteral(":/images/") + name + suffix;
        if (QFile::exists(path)) {
            QImage image(path);
            if (!image.isNull() && suffix.startsWith(QLatin1Char('@')))
                image.setDevicePixelRatio(2.0);
            return image;
        }
    }
    return {};
}

} // namespace plat::Bundle
