// The login dialog under a real window manager (openbox on Xvfb, see CMakeLists.txt). The
// window manager's placement of a borderless window can leave Qt holding the position (0,0)
// while the window stands centred on the screen; the pickers and message boxes opened from
// the dialog then appeared at the screen's corner, over the left half of the dialog.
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

#include "client/platform/widgets/PopupEdit.h"
#include "client/shell/startup/Clt_LoginUser.h"
#include "tests/support/client/ShellFixture.h"
#include "tests/support/client/ShellTestHelpers.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;

namespace {

// Where the X server has the window's top-left corner, as xwininfo reports it.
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

// The placement race is lost about one start in three, so the dialog is opened a dozen times.
TEST_F(LoginPlacement, TheOperatorHintAndThePickerOpenAtTheDialogWhereverItWasPlaced) {
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        TFrm_Clt_LoginUser dlg;
        dlg.LoginMode = kLoginStartup;
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        QTest::qWait(300);
        const std::optional<QPoint> placed = PlacedAt(dlg);
        ASSERT_TRUE(placed.has_value());
        // Everything the dialog maps to the screen starts from where it really stands.
        EXPECT_EQ(dlg.mapToGlobal(QPoint(0, 0)), *placed);

        // Every box the round raises is answered; the first one's text and place are kept.
        QString hint;
        QRect hintAt;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* mb = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!mb || !mb->isVisible()) return;
            if (hint.isEmpty()) {
                hint = mb->text();
                hintAt = mb->geometry();
            }
            mb->button(QMessageBox::Ok)->click();
        });
        poll.start();

        // The operator picker before an account set: its hint box is centred on the dialog.
        dlg.Box_LoginUser->openPopup();
        ASSERT_TRUE(WaitFor([&] { return !hint.isEmpty(); }));
        EXPECT_EQ(hint, QStringLiteral("请先选择账套！"));
        // Near the dialog's centre (Qt sets a box a little above it); at the screen's corner it
        // was off by the dialog's whole position.
        const QPoint off = hintAt.center() - QRect(*placed, dlg.size()).center();
        EXPECT_LE(off.manhattanLength(), 100) << "the hint is off the dialog's centre by " << off.x() << "," << off.y();

        // The account picker hangs just below its box (its list cannot load here: no server).
        dlg.Box_LoginAct->openPopup();
        ASSERT_TRUE(dlg.Box_LoginAct->isPopupOpen());
        const QPoint below = *placed + dlg.Box_LoginAct->mapTo(&dlg, QPoint(0, dlg.Box_LoginAct->height()));
        EXPECT_EQ(dlg.Box_LoginAct->popupWindow()->geometry().topLeft(), below);
        dlg.Box_LoginAct->closePopup();
        QTest::qWait(200);
        dlg.BitBtn2Click();
    }
}
