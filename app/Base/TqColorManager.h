#pragma once

#include <QColor>
#include <QStringList>

#include "platform/ui/Color.h"

namespace app {

// The app's colour scheme: four named colours, each a light and a dark value. Every read makes
// a new colour that follows the appearance it is drawn in.
class TqColorManager {
public:
    static TqColorManager& sharedMemory();

    plat::Color TqWhite() const;
    plat::Color TqBackgrocolor() const;
    plat::Color TqBlackText() const;
    plat::Color TqGrayText() const;

    // Light value first, dark value last. An empty list gives white; for an unspecified
    // appearance the colour is white.
    static plat::Color colorWithArray(const QStringList& hexes);
    // "#RRGGBB" (the "#" optional, blanks around it ignored, any case); any other length gives black.
    static QColor colorWithHex(const QString& hex);

private:
    TqColorManager() = default;
};

} // namespace app
