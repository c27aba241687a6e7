// The wait window, the failed-records list and the window helpers.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

#include "client/core/jobs/ChildWindow.h"
#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "client/core/session/Globals.h"
#include "client/core/jobs/WaitLoading1.h"
#include "client/core/jobs/WaitSteps.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/PageStrip.h"
#include "client/core/jobs/WindowHelpers.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;

// Pins the look of the wait window: size, flags, colours, initial texts, and the three-part layout
// once it is on screen.
TEST(WaitWindow, FormAndLabels) {
    TFrm_WaitLoading1 w;
    EXPECT_EQ(w.size(), QSize(450, 180));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // 234 of 255 is about 0.918; the tolerance absorbs rounding when the opacity is stored or read
    // back.
    EXPECT_NEAR(w.windowOpacity(), 234.0 / 255.0, 0.01);
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(78, 124, 181));
    EXPECT_EQ(w.LB_Content->text(), QStringLiteral("正在加载数据，请稍候......"));
    EXPECT_EQ(w.LB_Time->text(), QStringLiteral("用时0秒"));
    EXPECT_TRUE(w.LB_Content->wordWrap());
    EXPECT_TRUE(w.LB_Content->font().bold());
    EXPECT_EQ(w.LB_Content->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_EQ(w.LB_Time->palette().color(QPalette::WindowText), QColor(0, 255, 0));
    EXPECT_TRUE(w.Timer_Run.isActive());  // a new window counts from its creation
    EXPECT_EQ(w.Timer_Run.interval(), 1000);

    // A text too long for one line makes the layout checks below meaningful: without wrapping it
    // would push into the time column.
    w.LB_Content->setText(QStringLiteral("正在加载数据，请稍候......这是一段很长的说明文字，用来看它是否在两栏之内换行"));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Text in the middle two columns, time in the last one.
    EXPECT_GE(w.LB_Content->geometry().left(), 450 * 25 / 100);
    // Integer division puts the column borders at 112 (25% of 450) and 364 (81% of 450), so the
    // text has to stay between these two.
    EXPECT_LE(w.LB_Content->geometry().right(), 450 * 81 / 100);
    EXPECT_GE(w.LB_Time->geometry().left(), 450 * 81 / 100);
    EXPECT_LT(w.ActivityIndicator1->geometry().right(), 450 * 25 / 100);
    // The mask drops the horizontal flags, so this checks vertical centring alone.
    EXPECT_EQ(w.LB_Content->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
    qv::test::SaveShot(&w, QStringLiteral("qv_wait_window"));
    // A drag of 50 pixels each way has to leave the frameless window where it is.
    const QPoint before = w.pos();
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(&w, QPoint(60, 60));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(w.pos(), before);
}

// Moves StartTick back instead of sleeping and calls the timer handler directly, so the elapsed
// time is under the test's control.
TEST(WaitWindow, ClockShowsWholeSecondsAndStopResetsIt) {
    TFrm_WaitLoading1 w;
    w.LB_Time->setText(QStringLiteral("用时5秒"));
    w.StartWait();
    EXPECT_EQ(w.LB_Time->text(), QStringLiteral("用时5秒"));  // kept until the first tick
    EXPECT_EQ(w.NowTick, w.StartTick);
    EXPECT_TRUE(w.ActivityIndicator1->isAnimating());
    // 2500 ms shows as 2, since part seconds are cut off; taking off another 1000 below makes 3500
    // ms and shows 3.
    w.StartTick -= 2500;  // as if 2.5 seconds had passed
    w.Timer_RunTimer();
    EXPECT_EQ(w.LB_Time->text(), QStringLiteral("用时2秒"));
    w.StartTick -= 1000;
    w.Timer_RunTimer();
    EXPECT_EQ(w.LB_Time->text(), QStringLiteral("用时3秒"));
    w.StopWait();
    EXPECT_EQ(w.LB_Time->text(), QStringLiteral("用时0秒"));
    EXPECT_FALSE(w.Timer_Run.isActive());
    EXPECT_FALSE(w.ActivityIndicator1->isAnimating());
    // A second wait restarts the count from 0.
    w.StartWait();
    // StartTick was moved back by 3500 in the first wait, so a StartWait that kept it would show
    // at least 3 here.
    w.Timer_RunTimer();
    EXPECT_EQ(w.LB_Time->text(), QStringLiteral("用时0秒"));
}

// Opens the list twice, closing it once by its button and once by Escape, and checks that either
// way the dialog is freed and not left as a child of its owner.
TEST(FailedRecords, WindowShowsTheLinesAndCloses) {
    QWidget list;
    struct Case {
        const char* name;
        std::function<void(TFrm_Clt_ShowBillInfo*)> close;
    };
    const Case cases[] = {
        {"button", [](TFrm_Clt_ShowBillInfo* d) { d->BitBtn3->click(); }},
        {"escape", [](TFrm_Clt_ShowBillInfo* d) { QTest::keyClick(d, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        bool seen = false;
        // Has to be set up before ShowFailedRecords, which blocks in exec() until this handler
        // closes the dialog. The seen flag then proves that the handler met the right dialog.
        OnNextModal([&](QWidget* m) {
            auto* d = qobject_cast<TFrm_Clt_ShowBillInfo*>(m);
            ASSERT_TRUE(d);
            seen = true;
            EXPECT_EQ(d->windowTitle(), QStringLiteral("提示"));
            EXPECT_EQ(d->size(), QSize(444, 288));
            EXPECT_EQ(d->parentWidget(), &list);
            EXPECT_EQ(d->Label3->text() + d->Label1->text() + d->Label2->text(), QStringLiteral("以下为失败的记录："));
            EXPECT_EQ(d->Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
            EXPECT_TRUE(d->Memo1->isReadOnly());
            EXPECT_TRUE(d->Memo1->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
            EXPECT_EQ(d->Memo1->size(), QSize(425, 201));
            // Both lines end in a line break, so the text holds two breaks and the document counts
            // a third, empty block.
            EXPECT_EQ(d->Memo1->document()->blockCount(), 3);  // two lines and the empty last one
            EXPECT_EQ(d->BitBtn3->text(), QStringLiteral("退出(&C)"));
            EXPECT_EQ(d->BitBtn3->size(), QSize(100, 30));
            EXPECT_EQ(d->focusWidget(), d->BitBtn3);
            c.close(d);
        });
        // Rows are listed in the order given, with their own numbers: 5 comes before 1 in this
        // input.
        ShowFailedRecords(&list, FailedRowLine(5, QStringLiteral("单据已审核，不能删除！")) +
                                     FailedRowLine(1, QStringLiteral("单据已审核，不能删除！")));
        EXPECT_TRUE(seen) << c.name;
        EXPECT_TRUE(list.findChildren<TFrm_Clt_ShowBillInfo*>().isEmpty()) << c.name;  // freed
    }
}

TEST(FailedRecords, EmptyTextShowsNothing) {
    QWidget list;
    ShowFailedRecords(&list, QString());  // would block in exec() if it opened
    EXPECT_TRUE(list.findChildren<TFrm_Clt_ShowBillInfo*>().isEmpty());
}

// The row form takes the server's message with its own closing mark, while the exception form adds
// one: "连接中断" comes out as "连接中断！".
TEST(FailedRecords, LineForms) {
    EXPECT_EQ(FailedRowLine(3, QStringLiteral("该记事信息不是由您所新增，不能删除！")),
              QStringLiteral("序号3：该记事信息不是由您所新增，不能删除！\r\n"));
    EXPECT_EQ(FailedExceptionLine(QStringLiteral("连接中断")), QStringLiteral("操作失败：连接中断！\r\n"));
}

// Both helpers block until answered, so the handler is queued first; it records what the box
// showed and then clicks a button to let the call return.
TEST(WindowHelpers, HintAndQuestionBoxes) {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    OnNextModal([&](QWidget* m) {
        auto* box = qobject_cast<QMessageBox*>(m);
        caption = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons().size();
        box->button(QMessageBox::Ok)->click();
    });
    ShowHint(QStringLiteral("保存成功！"));
    EXPECT_EQ(caption, QStringLiteral("提示"));
    EXPECT_EQ(text, QStringLiteral("保存成功！"));
    EXPECT_EQ(icon, QMessageBox::Information);
    // One button means that the hint offers nothing but Ok.
    EXPECT_EQ(buttons, 1);

    for (const auto answer : {QMessageBox::Yes, QMessageBox::No}) {
        OnNextModal([&, answer](QWidget* m) {
            auto* box = qobject_cast<QMessageBox*>(m);
            caption = box->windowTitle();
            icon = box->icon();
            box->button(answer)->click();
        });
        // The helper turns the clicked button into a bool: Yes gives true and No gives false.
        EXPECT_EQ(ShowQuestion(QStringLiteral("是否确定删除？")), answer == QMessageBox::Yes);
        EXPECT_EQ(caption, QStringLiteral("询问"));
        EXPECT_EQ(icon, QMessageBox::Question);
    }
}

TEST(WindowHelpers, StandardSizes) {
    struct Case {
        QSize in, out;
    };
    // Width and height are raised separately to at least 835 by 500: 900x400 gains height alone,
    // 800x600 gains width alone, and a window exactly at the minimum stays as it is.
    for (const Case& c : {Case{{900, 400}, {900, 500}}, Case{{800, 600}, {835, 600}}, Case{{835, 500}, {835, 500}}}) {
        QWidget w;
        w.resize(c.in);
        EnsureMinFormSize(&w);
        EXPECT_EQ(w.size(), c.out) << c.in.width() << "x" << c.in.height();
    }
    // Sizes not divisible by four show the order of the arithmetic: 1023 / 4 is 255 and times 3 is
    // 765, whereas multiplying first would give 767. Likewise 601 / 4 * 3 is 450.
    gMainClientWidth = 1023;
    gMainClientHeight = 601;
    QWidget d;
    SetChildFormSize(&d);
    EXPECT_EQ(d.size(), QSize(765, 450));
}

// A window of the child size opened over another window (the composer over a reminder list)
// stands over it, centred on its area: one of the owner's size covers it whole, and no row of
// the owner shows under it as if it were its own.
TEST(WindowHelpers, AChildSizeWindowOpensCentredOverItsOwner) {
    // These values make the child size 930 by 540, three quarters of each side.
    gMainClientWidth = 1240;
    gMainClientHeight = 720;
    struct Case {
        const char* what;
        bool ownerAtChildSize;
    };
    for (const Case& c : {Case{"over a list of the child size", true}, Case{"over a larger window", false}}) {
        QDialog owner;
        if (c.ownerAtChildSize)
            KeepChildSize(&owner);
        else
            owner.resize(1180, 700);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner)) << c.what;
        // Declared after its owner, so it is destroyed first and has left the owner's child list
        // before the owner deletes its children.
        QDialog over(&owner);
        KeepChildSize(&over);
        over.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&over)) << c.what;
        // The areas inside the frames (the frames are the window manager's, of one decoration).
        const auto placed = [&] { return over.geometry().center() == owner.geometry().center(); };
        EXPECT_TRUE(WaitFor(placed, 5000)) << c.what << ": owner " << owner.geometry().x() << ","
                                           << owner.geometry().y() << " over " << over.geometry().x() << ","
                                           << over.geometry().y();
        EXPECT_EQ(over.size(), QSize(930, 540)) << c.what;
    }
}

// The helper changes enabled, plain QCheckBox objects that are direct children of the panel; one
// box of each other kind has to keep its state.
TEST(WindowHelpers, PanelCheckBoxes) {
    // Without its own Q_OBJECT this class shares QCheckBox's meta-object, so Qt's class name
    // cannot tell the two apart; the C++ type can.
    class StyledBox : public QCheckBox {
    public:
        using QCheckBox::QCheckBox;
    };
    QWidget panel;
    auto* a = new QCheckBox(&panel);
    auto* off = new QCheckBox(&panel);
    off->setEnabled(false);
    auto* styled = new StyledBox(&panel);
    // A stack child declared after its parent: it is destroyed first, so the panel does not try to
    // delete it.
    QWidget inner(&panel);
    auto* nested = new QCheckBox(&inner);
    SetPanelCheckBoxes(&panel, true);
    EXPECT_TRUE(a->isChecked());
    EXPECT_FALSE(off->isChecked());
    EXPECT_FALSE(styled->isChecked());
    EXPECT_FALSE(nested->isChecked());
    // The same call with false has to clear the box it ticked, not just leave it.
    SetPanelCheckBoxes(&panel, false);
    EXPECT_FALSE(a->isChecked());
}

// The first argument chooses between selecting (true) and closing (false). Two tabs share the
// caption 业主目录, which shows that a call stops at the first match.
TEST(WindowHelpers, SelectOrCloseTabActsOnTheFirstMatchOnly) {
    QWidget main;
    auto* tabs = new QTabWidget(&main);
    tabs->addTab(new QWidget, QStringLiteral("导航窗口"));
    tabs->addTab(new QWidget, QStringLiteral("业主目录"));
    tabs->addTab(new QWidget, QStringLiteral("收据查询"));
    tabs->addTab(new QWidget, QStringLiteral("业主目录"));
    // The helper finds the tabs through this global, which points to a stack window here and so is
    // cleared at the end of the test.
    Frm_Main = &main;
    SelectOrCloseTab(true, QStringLiteral("没有这个"));
    // An unknown caption changes neither the number of tabs nor the current one, which is still
    // the first tab added.
    EXPECT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->currentIndex(), 0);
    SelectOrCloseTab(true, QStringLiteral("业主目录"));
    EXPECT_EQ(tabs->currentIndex(), 1);
    SelectOrCloseTab(false, QStringLiteral("业主目录"));
    ASSERT_EQ(tabs->count(), 3);
    // Closing index 1 moves the rest down by one: 收据查询 goes from 2 to 1 and the second 业主目录 from 3
    // to 2.
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("收据查询"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("业主目录"));
    SelectOrCloseTab(false, QStringLiteral("没有这个"));
    EXPECT_EQ(tabs->count(), 3);
    Frm_Main = nullptr;
}

// The same helper has to work when the main window holds a PageStrip instead of a QTabWidget, with
// captions read from the strip's pages.
TEST(WindowHelpers, SelectOrCloseTabFindsThePagesOfTheMainWindowsStrip) {
    QWidget main;
    auto* strip = new PageStrip(&main);
    strip->addPage(QStringLiteral("导航窗口"));
    strip->addPage(QStringLiteral("升级日志"));
    strip->addPage(QStringLiteral("收据查询"));
    Frm_Main = &main;
    SelectOrCloseTab(true, QStringLiteral("升级日志"));
    EXPECT_EQ(strip->currentIndex(), 1);
    SelectOrCloseTab(false, QStringLiteral("升级日志"));
    // Closing page 1 of three leaves two, and the former page 2 takes its index.
    ASSERT_EQ(strip->count(), 2);
    EXPECT_EQ(strip->caption(1), QStringLiteral("收据查询"));
    Frm_Main = nullptr;
}

TEST(WindowHelpers, PopupHangsBelowTheControl) {
    QWidget w;
    w.resize(200, 100);
    auto* button = new QPushButton(QStringLiteral("更多"), &w);
    button->setGeometry(20, 30, 80, 24);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QMenu menu;
    menu.addAction(QStringLiteral("复制单据"));
    PopupUnder(button, &menu);
    // Polled, because the menu may become visible only after PopupUnder has returned.
    ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }, 2000));
    // The button's bottom left corner in screen coordinates: (0, 24) in the button is (20, 54) in
    // the window.
    const QPoint expected = button->mapToGlobal(QPoint(0, button->height()));
    EXPECT_EQ(menu.pos(), expected);
    menu.hide();
}

// A list whose job holds its grid before the window was first drawn: the grid stands as it was
// (its picture), not as a black hole or what lay behind the window, until the rows are in.
TEST(WaitSteps, AGridHeldAsItsWindowFirstShowsIsDrawnNotLeftBlack) {
    QWidget window;
    window.resize(520, 320);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("短信内容"), &window));
    auto* grid = new QTableWidget(12, 3, &window);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 3; ++c) grid->setItem(r, c, new QTableWidgetItem(QStringLiteral("行%1").arg(r)));
    layout->addWidget(grid, 1);
    TWaitSteps steps(&window);
    // No table is given, just the view to hold, because this test is about drawing and the rows
    // sit in the widget itself.
    steps.addTable(nullptr, grid);
    window.show();
    steps.SetWaiting(true, QStringLiteral("正在加载数据，请稍候......"), 1);  // before the first paint
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(100);
    // Grabs the pixels from the screen instead of calling render(), which would make the widgets
    // paint afresh and hide a grid left unpainted.
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
    if (const QByteArray dir = qgetenv("QV_SCREENSHOT_DIR"); !dir.isEmpty())
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/qv_held_grid_first_show.png"));
    // The grid is a direct child, so its geometry is already in window coordinates; 3 pixels off
    // each side leave the frame out of the count.
    const QRect area = grid->geometry().adjusted(3, 3, -3, -3);
    int black = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 16) ++black;
    // Text and lines are dark too, so up to 5% is allowed: in an area of 500 by 200 that is fewer
    // than 5000 pixels.
    EXPECT_LT(black, area.width() * area.height() / 20) << black << " of " << area.width() * area.height() << " black";
    // Ending the wait has to undo the hold: the grid takes updates again and the picture that
    // stood in for it is gone.
    steps.SetWaiting(false, QString(), 1);
    EXPECT_TRUE(grid->updatesEnabled());
    EXPECT_TRUE(window.findChildren<QWidget*>(QStringLiteral("HeldViewPicture")).isEmpty());
}
