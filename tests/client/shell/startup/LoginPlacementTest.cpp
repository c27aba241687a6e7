// The login dialog under a real window manager (openbox on Xvfb, see CMakeLists.txt).
//
// Placement: Qt can read a configure event while the window manager is still placing a
// borderless window and keep (0,0) for it while the window stands centred on the screen; the
// pickers and message boxes opened from the dialog then appeared at the screen's corner, over
// the left half of the dialog. Each round opens them as soon as the dialog is active, and where
// they are is read from the X server, not from Qt.
//
// The mouse: the dialog moves itself when dragged by its background. Clicked with the real
// mouse (xdotool, through the X server's XTest extension, as the window manager sees a mouse),
// a link at its foot whose box opens over it must leave the dialog where it was.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QWindow>
#include <optional>

#include "client/core/session/Globals.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/shell/startup/Clt_LoginUser.h"
#include "client/shell/startup/ShellWidgets.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/ShellFixture.h"
#include "tests/support/client/ShellTestHelpers.h"
#include "tests/support/client/TestDesktop.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/client/XInput.h"

using namespace qv;

namespace {

using test::UnderAWindowManager;
using test::XClickAt;
using test::XMovePointerTo;
using test::XPlacedAt;
using test::XSettledAt;
using test::XTool;

// Shows the dialog as at start-up and waits until it is active: then where the X server has it.
std::optional<QPoint> ShowPlaced(TFrm_Clt_LoginUser& dlg) {
    dlg.LoginMode = kLoginStartup;
    dlg.show();
    if (!QTest::qWaitForWindowActive(&dlg)) return std::nullopt;
    return XPlacedAt(dlg);
}

class LoginPlacement : public ProgramFolder {
protected:
    void SetUp() override {
        if (!UnderAWindowManager()) GTEST_SKIP() << "needs an X display with a window manager (xvfb-run with openbox)";
        ProgramFolder::SetUp();
        ASSERT_TRUE(startDataModule());
        SetStartupDefaults();
    }
};

}  // namespace

// Qt centres a box on its parent less the frame it guesses for the box (10 px left and 40 up,
// QDialog's rule when no window on the screen shows a frame); openbox then keeps the box
// where Qt put it, give or take its one-pixel border and a pixel of rounding either way.
constexpr int kLeftAllowance = 12, kUpAllowance = 42, kOtherWayAllowance = 2;

// The placement race was lost about one start in five, so the dialog is opened many times.
TEST_F(LoginPlacement, TheOperatorHintAndThePickerOpenAtTheDialogWhereverItWasPlaced) {
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        TFrm_Clt_LoginUser dlg;
        const std::optional<QPoint> placed = ShowPlaced(dlg);
        ASSERT_TRUE(placed.has_value());

        // Every box the round raises is answered; the first one's text and place are kept.
        QString hint;
        std::optional<QPoint> hintAt;
        QSize hintSize;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!mb || !mb->isVisible()) return;
            if (hint.isEmpty()) {
                hint = mb->text();
                // Where the window manager has put it: it is shown once it is placed.
                if (QTest::qWaitForWindowExposed(mb)) {
                    hintAt = XPlacedAt(*mb);
                    hintSize = mb->size();
                }
            }
            mb->button(QMessageBox::Ok)->click();
        });
        poll.start();

        // The operator picker before an account set: its hint box is centred on the dialog.
        dlg.Box_LoginUser->openPopup();
        ASSERT_TRUE(WaitFor([&] { return !hint.isEmpty(); }));
        EXPECT_EQ(hint, QStringLiteral("请先选择账套！"));
        ASSERT_TRUE(hintAt.has_value());
        // At the screen's corner it was off by the dialog's whole position.
        const QPoint off = QRect(*hintAt, hintSize).center() - QRect(*placed, dlg.size()).center();
        EXPECT_TRUE(off.x() >= -kLeftAllowance && off.x() <= kOtherWayAllowance && off.y() >= -kUpAllowance &&
                    off.y() <= kOtherWayAllowance)
            << "the hint is off the dialog's centre by " << off.x() << "," << off.y();

        // The account picker hangs just below its box (its list cannot load here: no server).
        dlg.Box_LoginAct->openPopup();
        ASSERT_TRUE(dlg.Box_LoginAct->isPopupOpen());
        QWidget* popup = dlg.Box_LoginAct->popupWindow();
        // The list's failure box may close the picker before it is shown; its window keeps
        // the place it was given either way.
        ASSERT_TRUE(WaitFor([&] {
            return !dlg.Box_LoginAct->isPopupOpen() || (popup->windowHandle() && popup->windowHandle()->isExposed());
        }));
        const QPoint below = *placed + dlg.Box_LoginAct->mapTo(&dlg, QPoint(0, dlg.Box_LoginAct->height()));
        EXPECT_EQ(XPlacedAt(*popup), std::optional<QPoint>(below));
        dlg.Box_LoginAct->closePopup();
        // The list's failure is told in a box of its own, answered by the poll like the hint.
        ASSERT_TRUE(WaitFor([&] { return !dlg.PickerLoading(); }));
        dlg.BitBtn2Click();
    }
}

namespace {

class LoginMouse : public LoginPlacement {
protected:
    void SetUp() override {
        LoginPlacement::SetUp();
        savedUrl_ = gMakerWebUrl;
        if (HasFatalFailure() || IsSkipped()) return;
        for (const char* tool : {"xwininfo", "xdotool"}) ASSERT_FALSE(XTool(tool).isEmpty()) << tool << " (scripts/setup installs it)";
        gMakerWebUrl = QStringLiteral("https://www.example.com/wuye");
    }
    void TearDown() override {
        gMakerWebUrl = savedUrl_;
        LoginPlacement::TearDown();
    }
    QString savedUrl_;
};

}  // namespace

// The dialog is frameless and moves itself. A press on its maker's address started a move of
// the window manager's that the box opened by the click took the release of: the box stayed
// after one click on 确定, and the dialog followed the mouse to 确定, its top off the screen.
TEST_F(LoginMouse, OneClickClosesTheBoxOfTheAddressAndTheDialogStaysWhereItWas) {
    test::TestDesktop desktop(test::TestDesktop::OpenerFindsNoProgram);
    TFrm_Clt_LoginUser dlg;
    const std::optional<QPoint> placed = ShowPlaced(dlg);
    ASSERT_TRUE(placed.has_value());
    QLabel* link = dlg.LB_OfficialURL;
    ASSERT_EQ(link->text(), gMakerWebUrl);

    // The box runs its own event loop: it is looked for and answered from a timer.
    enum class Step { WaitingForBox, ClickedOk, Done } step = Step::WaitingForBox;
    QString said;
    bool closedByOneClick = false;
    QElapsedTimer sinceClick;
    std::optional<QPoint> boxAt, boxAtLast;
    QPoint okAt;
    QPointer<QMessageBox> box;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        poll.stop();  // the waits below run the event loop
        if (step == Step::WaitingForBox) {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible() && QTest::qWaitForWindowActive(box)) {
                said = box->text();
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                boxAt = XSettledAt(*box);
                if (ok && boxAt) {
                    okAt = *boxAt + ok->mapTo(box.data(), ok->rect().center());
                    if (XClickAt(okAt)) {
                        step = Step::ClickedOk;
                        sinceClick.start();
                    }
                }
            }
        } else if (step == Step::ClickedOk) {
            if (!box || !box->isVisible()) {
                closedByOneClick = true;
                step = Step::Done;
            } else if (sinceClick.hasExpired(5000)) {
                boxAtLast = XPlacedAt(*box);
                box->done(QMessageBox::Ok);  // so that the test can go on
                step = Step::Done;
            }
        }
        if (step != Step::Done) poll.start();
    });
    poll.start();
    ASSERT_TRUE(XClickAt(*placed + link->mapTo(&dlg, link->rect().center())));
    ASSERT_TRUE(WaitFor([&] { return step == Step::Done; }, 60000)) << "no box opened from the address";
    EXPECT_EQ(said, QStringLiteral("无法打开网址，请复制到浏览器中打开：https://www.example.com/wuye"));
    EXPECT_TRUE(closedByOneClick) << "the box stayed after one click on 确定 at " << okAt.x() << "," << okAt.y()
                                  << ", the box at " << boxAt.value_or(QPoint()).x() << "," << boxAt.value_or(QPoint()).y()
                                  << " then at " << boxAtLast.value_or(QPoint()).x() << ","
                                  << boxAtLast.value_or(QPoint()).y();
    EXPECT_EQ(XPlacedAt(dlg), placed);

    // The mouse moved on takes nothing with it.
    ASSERT_TRUE(XMovePointerTo(*placed + QPoint(30, 30)));
    QTest::qWait(200);
    EXPECT_EQ(XPlacedAt(dlg), placed);
    EXPECT_TRUE(dlg.isVisible());
    dlg.BitBtn2Click();
}
