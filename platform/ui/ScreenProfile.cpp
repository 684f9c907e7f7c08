#include "platform/ui/ScreenProfile.h"

namespace plat {

namespace {
ScreenProfile& currentProfile()
{
    static ScreenProfile profile = ScreenProfile::fromEnvironment();
    return profile;
}
} // namespace

ScreenProfile ScreenProfile::named(const QString& name)
{
    ScreenProfile p;
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("iphone-x")) {
        p.size = {375, 812};
        p.scale = 3.0;
        p.safeArea = {0, 44, 0, 34};
    } else if (n == QLatin1String("iphone-plus")) {
        p.size = {414, 736};
        p.scale = 3.0;
    } else if (n == QLatin1String("iphone-se")) {
        p.size = {320, 568};
    } else if (n == QLatin1String("ipad")) {
        p.model = QStringLiteral("iPad");
        p.size = {768, 1024};
    }
    return p;
}

const ScreenProfile& ScreenProfile::current()
{
    return currentProfile();
}

void ScreenProfile::setCurrent(const ScreenProfile& profile)
{
    currentProfile() = profile;
}

ScreenProfile ScreenProfile::fromEnvironment()
{
    const QByteArray env = qgetenv("WS_SCREEN");
    return named(env.isEmpty() ? QStringLiteral("iphone") : QString::fromLocal8Bit(env));
}

} // namespace plat
