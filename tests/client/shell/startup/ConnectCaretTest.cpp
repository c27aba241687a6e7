// The connection dialog under a real window manager (openbox on Xvfb, see CMakeLists.txt): the
// address box has the focus with the caret after its text and nothing selected, when the dialog
// opens and again after a connect that failed, so that a key typed there adds to the address
// instead of replacing it. The keys and clicks go through the X server (xdotool), as a person's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include "client/core/jobs/Jobs.h"
#include "client/core/session/Globals.h"
#include "client/platform/localdb/LocalDb.h"
#include "client/platform/localdb/SrvCfg.h"
#include "client/platform/system/ProtectedText.h"
#include "client/shell/startup/Clt_ConCfg.h"
#include "client/shell/startup/StartupLogic.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/ShellFixture.h"
#include "tests/support/client/ShellTestHelpers.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/client/XInput.h"

using namespace qv;
using namespace qv::test;

namespace {

// A loopback port nobody listens on: taken from the system, then given back.
int FreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

class ConnectCaret : public ProgramFolder {
protected:
    void SetUp() override {
        if (!UnderAWindowManager()) GTEST_SKIP() << "needs an X display with a window manager (xvfb-run with openbox)";
        for (const char* tool : {"xwininfo", "xdotool"}) ASSERT_FALSE(XTool(tool).isEmpty()) << tool << " (scripts/setup installs it)";
        ProgramFolder::SetUp();
        ASSERT_TRUE(startDataModule());
        SetStartupDefaults();
        gConnected = false;
        port_ = FreePort();
        ASSERT_GT(port_, 0);
    }
    int port_ = 0;
};

// Where the caret of the address box stands and what is selected, as a text for the messages.
std::string Caret(const QLineEdit* e) {
    return "focus " + std::string(QApplication::focusWidget() == e ? "in" : "not in") + " Edit1, caret at " +
           std::to_string(e->cursorPosition()) + " of " + std::to_string(e->text().size()) + ", selected \"" +
           e->selectedText().toStdString() + "\"";
}

void ExpectCaretAfterTheAddress(const TFrm_Clt_ConCfg& dlg) {
    const QLineEdit* e = dlg.Edit1;
    EXPECT_EQ(QApplication::focusWidget(), e) << Caret(e);
    EXPECT_EQ(e->cursorPosition(), e->text().size()) << Caret(e);
    EXPECT_FALSE(e->hasSelectedText()) << Caret(e);
}

// A key typed into the address box adds to the address: the box's text is the old one and the
// key. The address is put back for the steps that follow.
void ExpectAKeyAdds(TFrm_Clt_ConCfg& dlg, const QString& address) {
    ASSERT_TRUE(XType(QStringLiteral("7")));
    EXPECT_TRUE(WaitFor([&] { return dlg.Edit1->text() != address; }));
    EXPECT_EQ(dlg.Edit1->text(), address + u'7');
    dlg.Edit1->setText(address);
}

}  // namespace

// Opened from the login dialog (mode 2) and from the main window (mode 1): the stored address is
// shown with the caret after it. A connect to a port nobody listens on fails with its box; once
// the box is answered the caret stands after the address again. At start-up (mode 0) the dialog
// connects at once with the stored server, and that failure ends the same way.
TEST_F(ConnectCaret, TheAddressHasTheCaretAfterItsTextOnOpeningAndAfterAFailedConnect) {
    const QString address = QStringLiteral("127.0.0.1");
    {
        LocalDbConnection c(LocalDb::ConCfg);
        ASSERT_TRUE(c.open());
        ASSERT_TRUE(WriteSrvCfg(c, {0, address, port_, ProtectText(QString()).value_or(QString())}));
    }
    for (const int mode : {2, 1, 0}) {
        SCOPED_TRACE(mode);
        gServerHost = address;
        gServerPort = port_;
        gConnectMode = 0;
        TFrm_Clt_ConCfg dlg;
        dlg.ConCfgMode = mode;

        // The failure's box is answered with Enter from the keyboard, as a person answers it.
        QString said;
        QTimer answer;
        answer.setInterval(50);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->isActiveWindow()) return;
            answer.stop();
            said = box->text();
            if (!XKey(QStringLiteral("Return"))) box->done(QMessageBox::Ok);
        });
        if (mode == 0) answer.start();
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg, 30000));
        if (mode != 0) {
            ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == dlg.Edit1; })) << Caret(dlg.Edit1);
            SaveShot(&dlg, QStringLiteral("concfg_caret_opened_mode%1").arg(mode));
            ExpectCaretAfterTheAddress(dlg);
            ExpectAKeyAdds(dlg, address);
            answer.start();
            ASSERT_TRUE(XClick(*dlg.BitBtn1));
        }
        ASSERT_TRUE(WaitFor([&] { return !said.isEmpty() && NoModal() && RunningJobCount(&dlg) == 0 && dlg.isEnabled(); },
                            60000));
        EXPECT_TRUE(said.startsWith(QStringLiteral("连接服务器失败！"))) << said.toStdString();
        EXPECT_FALSE(gConnected);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg, 30000));
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == dlg.Edit1; })) << Caret(dlg.Edit1);
        EXPECT_EQ(dlg.Edit1->text(), address);
        SaveShot(&dlg, QStringLiteral("concfg_caret_after_failure_mode%1").arg(mode));
        ExpectCaretAfterTheAddress(dlg);
        ExpectAKeyAdds(dlg, address);
        dlg.BitBtn2Click();
    }
}
