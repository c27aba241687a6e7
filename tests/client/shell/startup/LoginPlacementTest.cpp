// The login dialog under a real window manager (openbox on Xvfb, see CMakeLists.txt). Qt can
// read a configure event while the window manager is still placing a borderless window and
// keep (0,0) for it while the window stands centred on the screen; the pickers and message
// boxes opened from the dialog then appeared at the screen's corner, over the left half of
// the dialog. Each round opens them as soon as the dialog is active, and where they are is
// read from the X server, not from Qt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>
#include <optional>

#include "client/platform/widgets/PopupEdit.h"
#include "client/shell/startup/Clt_LoginUser.h"
#include "tests/support/client/ShellFixture.h"
#include "tests/support/client/ShellTestHelpers.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;

namespace {

// Where the X server has the window's top-left corner (its client area), as xwininfo reports it.
std::optional<QPoint> PlacedAt(const QWidget& w) {
    QProcess x;
    x.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w.winId())});
    if (!x.waitForFinished(10000)) return std::nullopt;
    const QString out = QString::fromUtf8(x.readAllStandardOutput());
    static const QRegularExpression ax(QStringLiteral(R"(Absolute upper-left X:\s+(-?\d+))"));
    static const QRegularExpression ay(QStringLiteral(R"(Absolute upper-left Y:\s+(-?\d+))"));
    const auto mx = ax.match(out), my = ay.match(out);
    if (!mx.hasMatch() || !my.hasMatch()) return std::nullopt;
    return QPoint(mx.captured(1).toInt(), my.captured(1).toInt());
}

bool UnderAWindowManager() {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) return false;
    QProcess x;
    x.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return x.waitForFinished(10000) && x.readAllStandardOutput().contains("window id");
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
        dlg.LoginMode = kLoginStartup;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        const std::optional<QPoint> placed = PlacedAt(dlg);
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
                    hintAt = PlacedAt(*mb);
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
        EXPECT_EQ(PlacedAt(*popup), std::optional<QPoint>(below));
        dlg.Box_LoginAct->closePopup();
        // The list's failure is told in a box of its own, answered by the poll like the hint.
        ASSERT_TRUE(WaitFor([&] { return !dlg.PickerLoading(); }));
        dlg.BitBtn2Click();
    }
}
