// Every window that hands a web address or a folder to the desktop says so, with the address or
// the path, on a desktop where nothing opens it: clicked as a user does.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QFile>
#include <QTextBrowser>
#include <QTextCursor>
#include <QToolButton>

#include "client/core/jobs/WindowHelpers.h"
#include "client/import/wizard/Clt_InputData1.h"
#include "client/office/records/ContentView.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/home/About.h"
#include "client/shell/home/Clt_UpdateLog.h"
#include "client/shell/main/Main.h"
#include "client/shell/startup/Clt_LoginUser.h"
#include "client/shell/startup/LoginLogic.h"
#include "client/shell/startup/ShellWidgets.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/ShellFixture.h"
#include "tests/support/client/TestDesktop.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;
using qv::test::TestDesktop;

namespace {

// Leaves out the load job, so showing the window starts no loading that could interfere with the
// click.
class QuietMain : public TFrm_Main {
public:
    void StartLoadJob() override {}
};

// A left click on the text at the position of a text box, as on a link there.
void ClickTextAt(QTextBrowser* text, int position) {
    // The cursor's rectangle is in the coordinates of the viewport, which is why the click goes
    // there and not to the text box. It marks the edge before the character, so two pixels to the
    // right land on the character itself.
    QTextCursor c(text->document());
    c.setPosition(position);
    QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->cursorRect(c).center() + QPoint(2, 0));
}

class DesktopAddresses : public ProgramFolder {
protected:
    void SetUp() override {
        ProgramFolder::SetUp();
        ASSERT_TRUE(startDataModule());
        SetStartupDefaults();
        // The address is saved and replaced after the defaults are set, so they cannot overwrite
        // the test's value.
        savedUrl_ = gMakerWebUrl;
        gMakerWebUrl = QStringLiteral("https://www.example.com/wuye");
        gRoleName = QStringLiteral("管理员权限");
        gConnected = gLoggedIn = true;
    }
    void TearDown() override {
        // The address is a global, so it is put back before the base class clears up.
        gMakerWebUrl = savedUrl_;
        ProgramFolder::TearDown();
    }
    QString savedUrl_;
};

}  // namespace

TEST_F(DesktopAddresses, EachWindowSaysWhatTheDesktopCouldNotOpen) {
    const QString web = QStringLiteral("无法打开网址，请复制到浏览器中打开：");
    const QString log = path("log.txt");
    {
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A blank and a full stop follow the address in the text; neither may appear in the
        // message expected below.
        f.write("V22.2 升级内容：\n详情见 https://example.com/notes 。\n");
    }
    struct Case {
        const char* where;
        // Shows the window and calls click while the window still exists. A null argument means
        // that the case clicks by itself afterwards.
        std::function<void(std::function<void(QWidget*)> click)> show;
        QString said;
    };
    // Each shows its window and clicks the place in it that opens the address.
    const std::vector<Case> cases = {
        {"官方网站 of the ribbon",
         [](auto click) {
             QuietMain main;
             Frm_Main = &main;
             main.show();
             // Brings the ribbon's buttons in line with the login state before one of them is
             // clicked.
             main.UpdateCommandStates();
             click(main.dxRibbon1->buttonFor(main.dxRibbon1->action(QStringLiteral("B_M_URL"))));
             // The window is a local object, so the global pointer is cleared before it goes out
             // of scope.
             Frm_Main = nullptr;
         },
         web + QStringLiteral("https://www.example.com/wuye")},
        {"安装目录 of the ribbon",
         [](auto click) {
             QuietMain main;
             Frm_Main = &main;
             main.show();
             click(main.dxRibbon1->buttonFor(main.dxRibbon1->action(QStringLiteral("dxBarLargeButton12"))));
             Frm_Main = nullptr;
         },
         QStringLiteral("无法打开文件夹，请在文件管理器中打开：") + gExeDir},
        {"the login dialog's address",
         [](auto click) {
             TFrm_Clt_LoginUser login;
             login.LoginMode = kLoginStartup;
             login.show();
             click(login.LB_OfficialURL);
         },
         web + QStringLiteral("https://www.example.com/wuye")},
        {"the import wizard's address",
         [](auto click) {
             TFrm_Clt_InputData1 wizard;
             wizard.show();
             click(wizard.LB_OfficialURL);
         },
         web + QStringLiteral("https://www.example.com/wuye")},
        {"关于我们's address",
         [](auto click) {
             TFrm_About about;
             about.show();
             click(about.LB_OfficialURL);
         },
         web + QStringLiteral("https://www.example.com/wuye")},
        {"a link of the upgrade log",
         [log](auto click) {
             // The function returns a plain pointer that the caller owns.
             std::unique_ptr<TFrm_Clt_UpdateLog> w(CreateUpdateLogWindowFor(nullptr, log));
             ASSERT_TRUE(w);
             w->show();
             const int at = w->RichEdit1->toPlainText().indexOf(QStringLiteral("example.com/notes"));
             // Prepares the answer to the message box. This has to come before the click on the
             // text, which may not return until the box is closed.
             click(nullptr);
             ClickTextAt(w->RichEdit1, at);
         },
         web + QStringLiteral("https://example.com/notes")},
        {"a mail address in a notice",
         [](auto click) {
             ContentView v;
             v.setContent(QStringLiteral("来信请寄 mailto:wuye@example.com 谢谢"));
             v.resize(400, 200);
             v.show();
             // Points behind the "mailto:" prefix, which the expected message leaves out.
             const int at = v.toPlainText().indexOf(QStringLiteral("wuye@"));
             click(nullptr);
             ClickTextAt(&v, at);
         },
         QStringLiteral("无法打开邮件地址，请在邮件程序中写信给：wuye@example.com")},
    };
    // Numbers the pictures so that each case has its own name, from desktop_cannot_open_1 to
    // desktop_cannot_open_7.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        // Desktop and box live for one case only, so an answer seen in one case cannot satisfy the
        // next.
        TestDesktop desktop(TestDesktop::NoOpener);
        BoxAnswer box;
        const QString shot = QStringLiteral("desktop_cannot_open_%1").arg(++n);
        c.show([&](QWidget* target) {
            box.expect(QMessageBox::Ok, shot);
            if (!target) return;  // the case clicks its text itself
            // A click sent before the window is on the screen could be lost. A failure here leaves
            // only this lambda; the case then ends at the wait for the box.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(target->window()));
            // Eight pixels from the left edge at half height, so the click meets the text even
            // where a label is wider than its address.
            QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(8, target->height() / 2));
        });
        ASSERT_TRUE(WaitFor([&] { return box.seen; }, 10000));
        EXPECT_EQ(box.text, c.said);
    }
}
