// The app's load-time set-up runs before the application object exists, as in the app's main().
// This program has its own main() for that reason.
#include <gtest/gtest.h>

#include <QApplication>

#include "Base/ZbHUDTool.h"
#include "Other/Category/NexRuntimeFont.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/ScreenProfile.h"

namespace {

TEST(LoadOrder, TheOverlayStyleSetBeforeTheApplicationExistsIsKeptAndItsFontIsNotScaled)
{
    const plat::ProgressOverlay::Style style = plat::ProgressOverlay::defaultStyle();
    EXPECT_DOUBLE_EQ(style.minimumDismissTimeInterval, 2.0);
    EXPECT_DOUBLE_EQ(style.cornerRadius, 5);
    EXPECT_EQ(style.backgroundColor.resolved(), QColor::fromRgbF(0, 0, 0, 0.7f));
    EXPECT_DOUBLE_EQ(style.font.pointSize, 15) << "fixed before the system font starts scaling";
    EXPECT_DOUBLE_EQ(plat::Font::systemFontOfSize(15).pointSize, 15 * 320.0 / 375) << "scaling is on afterwards";
}

} // namespace

int main(int argc, char** argv)
{
    plat::ScreenProfile::setCurrent(plat::ScreenProfile::named(QStringLiteral("iphone-se")));
    app::ZbHUDTool::load();
    app::NexRuntimeFont::load();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
