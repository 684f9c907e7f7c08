/*
 * Keeps the process-wide current screen profile and the table of built-in profiles. The current
 * profile is a function-local static, filled from WS_SCREEN on the first call of current() or
 * setCurrent(). setCurrent overwrites it in place, so a reference taken from current() sees later
 * changes. The built-in table is built once, in the fixed order that find() and names() walk.
 */
#include "platform/ui/ScreenProfile.h"

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace plat {

namespace {
ScreenProfile& currentProfile()
{
    // Runs fromEnvironment once, on first use, even when that first use is setCurrent; an unknown
    // WS_SCREEN ends the process here.
    static ScreenProfile profile = ScreenProfile::fromEnvironment();
    return profile;
}

const std::vector<std::pair<QString, ScreenProfile>>& builtInProfiles()
{
    static const std::vector<std::pair<QString, ScreenProfile>> profiles = [] {
        std::vector<std::pair<QString, ScreenProfile>> list;
        // "iphone" is the default-constructed profile, so it has the struct's defaults.
        list.emplace_back(QStringLiteral("iphone"), ScreenProfile());

        // Fields not set keep the defaults: "iphone-plus" keeps the 20-point top inset and
        // "iphone-se" keeps scale 2.
        ScreenProfile x;
        x.size = {375, 812};
        x.scale = 3.0;
        x.safeArea = {0, 44, 0, 34};
        list.emplace_back(QStringLiteral("iphone-x"), x);

        ScreenProfile plus;
        plus.size = {414, 736};
        plus.scale = 3.0;
        list.emplace_back(QStringLiteral("iphone-plus"), plus);

        ScreenProfile se;
        se.size = {320, 568};
        list.emplace_back(QStringLiteral("iphone-se"), se);

        ScreenProfile ipad;
        ipad.model = QStringLiteral("iPad");
        ipad.size = {768, 1024};
        list.emplace_back(QStringLiteral("ipad"), ipad);
        return list;
    }();
    return profiles;
}
} // namespace

std::optional<ScreenProfile> ScreenProfile::find(const QString& name)
{
    // Built-in names are all lower case, so " iPhone-X " matches "iphone-x".
    const QString n = name.trimmed().toLower();
    for (const auto& [builtInName, profile] : builtInProfiles()) {
        if (builtInName == n)
            return profile;
    }
    return std::nullopt;
}

ScreenProfile ScreenProfile::named(const QString& name)
{
    // An unknown name quietly gives the default profile, unlike fromEnvironment.
    return find(name).value_or(ScreenProfile());
}

QStringList ScreenProfile::names()
{
    QStringList list;
    for (const auto& entry : builtInProfiles())
        list.append(entry.first);
    return list;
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
    if (env.isEmpty())
        return ScreenProfile();
    const QString name = QString::fromLocal8Bit(env);
    if (const std::optional<ScreenProfile> profile = find(name))
        return *profile;
    // The message lists every built-in name, joined with commas, in table order.
    const QByteArray message = QStringLiteral("WS_SCREEN: unknown screen \"%1\"; valid names: %2\n")
                                   .arg(name, names().join(QStringLiteral(", ")))
                                   .toLocal8Bit();
    std::fputs(message.constData(), stderr);
    std::exit(2);
}

} // namespace plat
