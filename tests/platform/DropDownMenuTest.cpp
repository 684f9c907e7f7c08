/*
 * Drives a drop-down menu and a swipe recognizer with synthetic mouse clicks and drags inside a
 * shown window. The first test opens the menu's list, checks where it is placed, picks a row, and
 * checks the reported index, the new title and that the list has closed. It then deletes the menu
 * while its list is open and expects the list to be destroyed with it. The second test sends
 * four-step strokes to a subview and counts how often a rightward recognizer attached to the
 * window fires.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>

#include "platform/ui/DropDownMenu.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "support/TestEnvironment.h"

namespace {

TEST(DropDownMenu, OpensAcrossTheWindowChoosesAndGoesWithTheMenu)
{
    testenv::ShownWindow window;
    ASSERT_TRUE(window.exposed());
    auto* menu = new plat::DropDownMenu({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    menu->setFrame(QRectF(10, 100, 100, 40));
    window->addSubview(menu);
    std::vector<int> chosen;
    QObject owner;
    QObject::connect(menu, &plat::DropDownMenu::didSelectIndex, &owner, [&](int i) { chosen.push_back(i); });

    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->rect().center());
    ASSERT_TRUE(menu->isListOpen());
    QPointer<plat::View> list = menu->listView();
    // The menu's frame ends at y = 100 + 40 = 140, so the list starts there and fills the rest of
    // the window's height. It starts at x 0 and spans the window's full width, not the menu's 100.
    EXPECT_EQ(list->frame(), QRectF(0, 140, window->frame().width(), window->frame().height() - 140));
    const QList<plat::View*> rows = list->findChildren<plat::View*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(rows.size(), 3);
    // Row 2 is the third row, "c", so the signal should carry index 2.
    QTest::mouseClick(rows.at(2), Qt::LeftButton, {}, rows.at(2)->rect().center());
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_EQ(menu->currentTitle(), QStringLiteral("c"));
    EXPECT_FALSE(menu->isListOpen());

    menu->openList();
    // The pointer is read again because opening the list may create a new view. A QPointer becomes
    // null when its object is destroyed, which is what the last check relies on.
    list = menu->listView();
    delete menu;
    EXPECT_TRUE(list.isNull()) << "the open list goes with its menu";
}

TEST(SwipeGestureRecognizer, ASidewaysStrokeOnTheViewOrASubviewIsRecognisedOnceAndAShortOrSteepOneIsNot)
{
    testenv::ShownWindow window;
    ASSERT_TRUE(window.exposed());
    auto* child = new plat::View(QRectF(0, 0, 200, 200));
    window->addSubview(child);
    auto* right = new plat::SwipeGestureRecognizer(window.get(), plat::SwipeDirection::Right);
    int count = 0;
    QObject::connect(right, &plat::SwipeGestureRecognizer::recognized, right, [&] { ++count; });
    // Every event goes to the child, not to the window that owns the recognizer, so a pass shows
    // that strokes over a subview are seen too. Each stroke is a press, four moves at quarter
    // steps and a release.
    const auto stroke = [&](QPoint from, QPoint to) {
        QTest::mousePress(child, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(child, from + (to - from) * i / 4);
        QTest::mouseRelease(child, Qt::LeftButton, {}, to);
    };
    stroke({20, 100}, {150, 100});
    EXPECT_EQ(count, 1);
    // 30 px to the right, which should be below the minimum length.
    stroke({20, 100}, {50, 100});
    EXPECT_EQ(count, 1) << "too short";
    // 70 px across but 160 px down, so the stroke is mostly vertical.
    stroke({20, 20}, {90, 180});
    EXPECT_EQ(count, 1) << "too steep";
    stroke({150, 100}, {20, 100});
    EXPECT_EQ(count, 1) << "the other direction";
}

} // namespace
