/*
 * Builds a small ribbon with two tabs, grouped buttons, a drop-down button and an application
 * menu, then checks it as a user would meet it. Commands are QActions whose object name is the
 * string given when they were added; the tests look an action up by that name, find its button or
 * menu item from it, and count its triggered signals. The window must be exposed before the tests
 * run, since several of them depend on real visibility and mouse clicks.
 */
#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "client/platform/widgets/ApplicationMenu.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/Ribbon.h"

using namespace qv;

namespace {

// Expected object name and caption of one button, held as UTF-8 and converted with fromUtf8 when
// compared.
struct ButtonSpec {
    const char* name;
    const char* text;
};

// A slice of the main window's layout: tabs, groups, buttons in order.
struct RibbonFixture : ::testing::Test {
    QWidget window;
    Ribbon* ribbon = nullptr;
    // Kept from SetUp because a drop-down's items are added to its action, and the tests reach its
    // menu through it.
    QAction* importOwners = nullptr;

    void SetUp() override {
        ribbon = new Ribbon(&window);
        ribbon->setApplicationButtonText(QStringLiteral("系统"));
        RibbonTab* base = ribbon->addTab(QStringLiteral("基础数据"));
        RibbonGroup* g1 = base->addGroup();
        g1->addLargeButton("B_B_BaseList", QStringLiteral("系统字典"), DrawnIcon(IconKind::Dictionary));
        g1->addLargeButton("B_B_StepItemList", QStringLiteral("阶梯方案"), DrawnIcon(IconKind::TierScheme));
        RibbonGroup* g2 = base->addGroup();
        g2->addLargeButton("B_B_GoodsType", QStringLiteral("业主分类"), DrawnIcon(IconKind::OwnerType));
        g2->addLargeButton("B_B_HouseList", QStringLiteral("业主目录"), DrawnIcon(IconKind::Owner));
        importOwners = g2->addDropDownButton("B_B_Input_Goods", QStringLiteral("导入业主"), DrawnIcon(IconKind::ImportOwners));
        g2->addDropDownItem(importOwners, "B_B_Input_GoodsInfo", QStringLiteral("业主资料"), DrawnIcon(IconKind::OwnerInfo));
        g2->addDropDownItem(importOwners, "B_B_Input_GoodsPic1", QStringLiteral("业主图文"), DrawnIcon(IconKind::OwnerPictures));
        RibbonTab* biz = ribbon->addTab(QStringLiteral("业务"));
        biz->addGroup()->addLargeButton("B_Y_NewYmx", QStringLiteral("收据开单"), DrawnIcon(IconKind::NewReceipt));

        ApplicationMenu* menu = ribbon->applicationMenu();
        menu->addItem("B_S_SysSet", QStringLiteral("系统设置"), QStringLiteral("设置账套的功能参数"), DrawnIcon(IconKind::SystemSettings));
        QAction* hidden = menu->addItem("B_S_InputData", QStringLiteral("数据导入"), QString(), DrawnIcon(IconKind::DataImport));
        // A hidden entry stays registered, so it can still be looked up by name, but it must not
        // show when the menu opens.
        hidden->setVisible(false);
        menu->addSeparator();
        QAction* lock = menu->addItem("B_S_Lock", QStringLiteral("离开锁定"), QStringLiteral("锁定屏幕"), DrawnIcon(IconKind::Lock));
        // Set on the action itself, so it can fire without the menu being open.
        lock->setShortcut(QKeySequence(Qt::Key_F12));

        window.resize(900, 140);
        // The window has no layout, so the ribbon gets its size by hand and needs room for the
        // buttons to be clickable.
        ribbon->resize(900, 130);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

}  // namespace

TEST_F(RibbonFixture, BuildsTabsGroupsAndLargeButtonsInOrder) {
    ASSERT_EQ(ribbon->tabCount(), 2);
    EXPECT_EQ(ribbon->tabBar()->tabText(0), QStringLiteral("基础数据"));
    EXPECT_EQ(ribbon->tabBar()->tabText(1), QStringLiteral("业务"));
    RibbonTab* base = ribbon->tab(0);
    ASSERT_EQ(base->groups().size(), 2);
    const QList<ButtonSpec> expected = {{"B_B_GoodsType", "业主分类"}, {"B_B_HouseList", "业主目录"},
                                        {"B_B_Input_Goods", "导入业主"}};
    const auto buttons = base->groups().at(1)->buttons();
    // Stops here on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(buttons.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        // The button has no name of its own to check; the command name sits on its default action.
        EXPECT_EQ(buttons.at(i)->defaultAction()->objectName(), QString::fromUtf8(expected[i].name));
        EXPECT_EQ(buttons.at(i)->text(), QString::fromUtf8(expected[i].text));
        EXPECT_EQ(buttons.at(i)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_EQ(buttons.at(i)->iconSize(), QSize(32, 32));
        EXPECT_FALSE(buttons.at(i)->icon().isNull());
    }
    // addGroup() was called without a caption in SetUp.
    EXPECT_TRUE(base->groups().at(0)->caption().isEmpty());
}

TEST_F(RibbonFixture, ClickingAButtonFiresItsActionOnce) {
    QAction* a = ribbon->action("B_B_HouseList");
    ASSERT_NE(a, nullptr);
    QSignalSpy fired(a, &QAction::triggered);
    QToolButton* b = ribbon->buttonFor(a);
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(fired.count(), 1);
    // A disabled command does nothing.
    a->setEnabled(false);
    // The same button is clicked again, so a count that stays at 1 shows that the disabled action
    // blocked it.
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(fired.count(), 1);
}

TEST_F(RibbonFixture, DropDownButtonCarriesItsItems) {
    ASSERT_NE(importOwners->menu(), nullptr);
    const auto items = importOwners->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0)->objectName(), QStringLiteral("B_B_Input_GoodsInfo"));
    EXPECT_EQ(items.at(1)->text(), QStringLiteral("业主图文"));
    // With InstantPopup a click opens the menu at once instead of triggering the button's own
    // action.
    EXPECT_EQ(ribbon->buttonFor(importOwners)->popupMode(), QToolButton::InstantPopup);
    QAction* info = ribbon->action("B_B_Input_GoodsInfo");
    // Lookup by name also reaches items inside a drop-down, and returns the very action the menu
    // holds, not a copy.
    ASSERT_EQ(info, items.at(0));
    QSignalSpy fired(info, &QAction::triggered);
    info->trigger();
    EXPECT_EQ(fired.count(), 1);
}

TEST_F(RibbonFixture, TabsSwitchTheirPages) {
    QSignalSpy changed(ribbon, &Ribbon::currentChanged);
    // Switched through the tab bar, as a click on a tab would do; the ribbon has to follow and
    // report the change once.
    ribbon->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(ribbon->currentIndex(), 1);
    EXPECT_EQ(changed.count(), 1);
    // isVisible() is true only if all the ancestors are shown too, so these two lines prove that
    // one page replaced the other.
    EXPECT_TRUE(ribbon->buttonFor(ribbon->action("B_Y_NewYmx"))->isVisible());
    EXPECT_FALSE(ribbon->buttonFor(ribbon->action("B_B_BaseList"))->isVisible());
}

TEST_F(RibbonFixture, ApplicationMenuShowsLargeDescribedItems) {
    QTest::mouseClick(ribbon->applicationButton(), Qt::LeftButton);
    ApplicationMenu* menu = ribbon->applicationMenu();
    ASSERT_TRUE(menu->isVisible());
    QAction* sys = ribbon->action("B_S_SysSet");
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->property("description").toString(), QStringLiteral("设置账套的功能参数"));
    EXPECT_TRUE(menu->itemWidget(sys)->isVisible());
    EXPECT_GE(menu->itemWidget(sys)->height(), 40);  // large items
    // The hidden entry still has a widget, so its visibility can be asked for even though the menu
    // leaves it out.
    EXPECT_FALSE(menu->itemWidget(ribbon->action("B_S_InputData"))->isVisible());

    QSignalSpy fired(sys, &QAction::triggered);
    // Clicks the item's widget rather than calling trigger(), since closing the menu is part of
    // what a click must do.
    QTest::mouseClick(menu->itemWidget(sys), Qt::LeftButton);
    EXPECT_EQ(fired.count(), 1);
    EXPECT_FALSE(menu->isVisible());  // a chosen item closes the menu
}

TEST_F(RibbonFixture, MenuShortcutWorksWhileTheMenuIsShut) {
    QAction* lock = ribbon->action("B_S_Lock");
    ASSERT_NE(lock, nullptr);
    QSignalSpy fired(lock, &QAction::triggered);
    window.activateWindow();
    // Qt delivers a window shortcut only while its window is active, so the key press has to wait
    // for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Sent to the main window, not to the menu: the action must be reachable from there.
    QTest::keyClick(&window, Qt::Key_F12);
    EXPECT_EQ(fired.count(), 1);
    EXPECT_FALSE(ribbon->applicationMenu()->isVisible());
}
