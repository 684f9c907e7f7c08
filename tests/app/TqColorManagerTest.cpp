/*
 * Checks how colours are parsed from hex text and how scheme colours follow the appearance.
 * colorWithHex accepts six hex digits with or without one leading '#' and with surrounding
 * whitespace, and gives black for the short, empty and double-'#' texts shown. Each scheme colour
 * resolves to its own light and dark value, and to white when no style is set. A view holding such
 * a colour repaints in the new value when the current style changes.
 */
#include <gtest/gtest.h>

#include "Base/TqColorManager.h"
#include "platform/ui/View.h"

namespace {

using app::TqColorManager;
using Style = plat::InterfaceStyle;

TEST(TqColorManager, HexTextsParseAsTheSchemeWritesThem)
{
    const std::vector<std::pair<QString, QColor>> cases = {
        {" #efeff4 \n", QColor(0xEF, 0xEF, 0xF4)},
        {"#EFEFF4", QColor(0xEF, 0xEF, 0xF4)},
        {"333333", QColor(0x33, 0x33, 0x33)},
        {"#FFF", QColor(Qt::black)},
        {"", QColor(Qt::black)},
        {"##FFFFFF", QColor(Qt::black)},
    };
    for (const auto& [text, color] : cases)
        EXPECT_EQ(TqColorManager::colorWithHex(text), color) << text.toStdString();
}

TEST(TqColorManager, ColoursFollowTheAppearanceTheyAreDrawnIn)
{
    const auto& scheme = TqColorManager::sharedMemory();
    // Each call returns the same object, so every colour read below comes from one shared scheme.
    EXPECT_EQ(&scheme, &TqColorManager::sharedMemory());
    struct Case {
        const char* name;
        plat::Color color;
        QColor light, dark;
    };
    const std::vector<Case> cases = {
        {"TqWhite", scheme.TqWhite(), QColor("#FFFFFF"), QColor("#000000")},
        {"TqBackgrocolor", scheme.TqBackgrocolor(), QColor("#EFEFF4"), QColor("#000000")},
        {"TqBlackText", scheme.TqBlackText(), QColor("#333333"), QColor("#FFFFFF")},
        {"TqGrayText", scheme.TqGrayText(), QColor("#B4B4B4"), QColor("#FFFFFF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.color.resolved(Style::Light), c.light);
        EXPECT_EQ(c.color.resolved(Style::Dark), c.dark);
        // With no style set, each of the four colours falls back to white, even those whose light
        // value is not white.
        EXPECT_EQ(c.color.resolved(Style::Unspecified), QColor(Qt::white));
    }
    // An empty array still yields a colour, and in the dark style it resolves to white.
    EXPECT_EQ(TqColorManager::colorWithArray({}).resolved(Style::Dark), QColor(Qt::white));
}

TEST(TqColorManager, AViewRepaintsInTheNewAppearanceWithoutBeingTold)
{
    plat::View view(QRectF(0, 0, 10, 10));
    view.setBackgroundColor(TqColorManager::sharedMemory().TqBackgrocolor());
    plat::setCurrentInterfaceStyle(Style::Light);
    EXPECT_EQ(view.grab().toImage().pixelColor(5, 5), QColor("#EFEFF4"));
    plat::setCurrentInterfaceStyle(Style::Dark);
    EXPECT_EQ(view.grab().toImage().pixelColor(5, 5), QColor("#000000"));
    // The light style is put back so that later tests in the same process do not start in dark.
    plat::setCurrentInterfaceStyle(Style::Light);
}

} // namespace
