/*
 * Hands out the app's scheme colours from one shared instance made on first use. Each named colour
 * passes a light hex and a dark hex to colorWithArray, which wraps colorWithHex in a colour chosen
 * per interface style.
 */
#include "Base/TqColorManager.h"

#include <mutex>

namespace app {

TqColorManager& TqColorManager::sharedMemory()
{
    static std::once_flag once;
    static TqColorManager* shared = nullptr;
    // The instance is made once, even when several threads ask at the same time, and never
    // deleted, so the returned reference stays valid for the whole process.
    std::call_once(once, [] { shared = new TqColorManager(); });
    return *shared;
}

plat::Color TqColorManager::TqWhite() const
{
    return colorWithArray({QStringLiteral("#FFFFFF"), QStringLiteral("#000000")});
}

plat::Color TqColorManager::TqBackgrocolor() const
{
    return colorWithArray({QStringLiteral("#EFEFF4"), QStringLiteral("#000000")});
}

plat::Color TqColorManager::TqBlackText() const
{
    return colorWithArray({QStringLiteral("#333333"), QStringLiteral("#FFFFFF")});
}

plat::Color TqColorManager::TqGrayText() const
{
    return colorWithArray({QStringLiteral("#B4B4B4"), QStringLiteral("#FFFFFF")});
}

plat::Color TqColorManager::colorWithArray(const QStringList& hexes)
{
    if (hexes.isEmpty())
        return QColor(Qt::white);
    // A list with one entry gives the same value for light and dark, because first and last are
    // then the same entry.
    return plat::Color::dynamic([hexes](plat::InterfaceStyle style) {
        switch (style) {
        case plat::InterfaceStyle::Light:
            return colorWithHex(hexes.first());
        case plat::InterfaceStyle::Dark:
            return colorWithHex(hexes.last());
        case plat::InterfaceStyle::Unspecified:
            break;
        }
        return QColor(Qt::white);
    });
}

QColor TqColorManager::colorWithHex(const QString& hex)
{
    QString text = hex.trimmed().toUpper();
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    if (text.size() != 6)
        return QColor(Qt::black);
    const auto component = [&](int at) {
        bool ok = false;
        const int v = text.mid(at, 2).toInt(&ok, 16);
        // A pair that is not hex gives 0; for example "#FF8000" gives the components 1.0, 128/255
        // ≈ 0.502 and 0.
        return ok ? float(v) / 255.0f : 0.0f;
    };
    return QColor::fromRgbF(component(0), component(2), component(4), 1.0f);
}

} // namespace app
