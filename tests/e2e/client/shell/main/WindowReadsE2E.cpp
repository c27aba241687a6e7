// The reads each window makes, against the rights table the server checks them by: every ribbon
// window with a right, opened from the real main window by an operator holding only that right
// against the real server, makes no read the server refuses, and every table it reads is either
// open to everybody or listed for a window of that right (common/protocol/ReadRights.h). The
// table is checked by what the windows do, not by a second list written by hand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <mutex>
#include <set>

#include "client/core/jobs/Closures.h"
#include "client/core/jobs/WaitLoading1.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/main/Main.h"
#include "client/shell/main/ModuleCommands.h"
#include "common/TextForms.h"
#include "common/protocol/ReadRights.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/e2e/MainWindowTest.h"

using namespace qv;
using namespace qv::test;

namespace {

// What the request layer saw while one window was open.
struct Seen {
    std::mutex lock;
    std::set<std::string> tables;  // "AA_GetPackData/" table names, lower case, without alias
    std::vector<std::string> refusals;
};

// The tables the rights table lets an operator holding only `code` read.
std::set<std::string> ListedFor(const std::string& code) {
    std::set<std::string> out(rights::OpenReadTables().begin(), rights::OpenReadTables().end());
    for (const auto* table : {&rights::WindowReadsTable(), &rights::ShapeReadsTable()})
        for (const rights::WindowReads& w : *table)
            if (std::find(w.rights.begin(), w.rights.end(), code) != w.rights.end())
                out.insert(w.tables.begin(), w.tables.end());
    return out;
}

class WindowReadsE2E : public MainWindowTest {
public:
    WindowReadsE2E() { openMainAtSetUp = false; }

protected:
    void TearDown() override {
        SetRequestFailHook({});
        SetReadRefusalHandler({});
        MainWindowTest::TearDown();
    }

    void watch(Seen& seen) {
        SetRequestFailHook([&seen](const QString& method, const Json& body) {
            if (method.startsWith(QLatin1String(method::kGetPackData))) {
                std::string table = body.value("tablename", std::string());
                table = ToLowerAscii(std::string(Trim(table.substr(0, table.find(' ')))));
                std::lock_guard g(seen.lock);
                seen.tables.insert(table);
            }
            return false;
        });
        SetReadRefusalHandler([&seen](const QString& text) {
            std::lock_guard g(seen.lock);
            seen.refusals.push_back(text.toStdString());
        });
    }

    // A window is loaded when it is enabled, runs no job and no wait window is up, three
    // checks in a row.
    static bool Settled(QWidget* w, int& calm) {
        const bool quiet = w && w->isEnabled() && RunningJobCount(w) == 0 &&
                           !(Frm_WaitLoading1 && Frm_WaitLoading1->isVisible());
        calm = quiet ? calm + 1 : 0;
        return calm >= 3;
    }

    // Opens the command's window, waits until it has loaded, closes it. False when it never did.
    bool openAndClose(const ModuleCommand& c) {
        QAction* action = main->dxRibbon1->action(c.component);
        if (!action) return false;
        bool done = false;
        if (c.window == CommandWindow::Modal) {
            int calm = 0;
            QTimer timer;
            timer.setInterval(30);
            QObject::connect(&timer, &QTimer::timeout, [&] {
                auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                if (!d || static_cast<QWidget*>(d) == static_cast<QWidget*>(Frm_WaitLoading1.data()) || !Settled(d, calm)) return;
                timer.stop();
                SaveShot(d, QStringLiteral("window_reads_") + c.component);
                done = true;
                d->reject();
            });
            timer.start();
            QTimer::singleShot(60000, [&] {
                if (QWidget* m = QApplication::activeModalWidget(); m && !done) {
                    ADD_FAILURE() << "stalled: " << m->metaObject()->className();
                    m->close();
                }
            });
            action->trigger();
            return WaitFor([&] { return done && NoModal(); }, 70000);
        }
        action->trigger();
        QMdiSubWindow* frame = nullptr;
        int calm = 0;
        const bool loaded = WaitFor(
            [&] {
                frame = main->MdiArea->currentSubWindow();
                return frame && frame->windowTitle() == c.childCaption && Settled(frame->widget(), calm) && NoModal();
            },
            60000);
        if (!loaded) return false;
        SaveShot(frame->widget(), QStringLiteral("window_reads_") + c.component);
        frame->close();
        return WaitFor([&] { return main->MdiArea->subWindowList().size() == 1; });
    }
};

}  // namespace

TEST_F(WindowReadsE2E, EachWindowReadsOnlyWhatTheRightsTableListsForItsRight) {
    int opened = 0;
    for (const ModuleCommand& c : ModuleCommands()) {
        if (c.right != CommandRight::Code || c.window == CommandWindow::Job) continue;
        const std::string code = c.rightCode.toStdString();
        SCOPED_TRACE(c.caption.toStdString() + " " + code);
        NewStaff staff;
        staff.code = "wr" + code;
        staff.name = "窗口" + code;
        staff.nameCode = "CK";
        staff.password = "Pw-" + code;
        staff.rights = {code};
        ASSERT_GT(server->addStaff(staff), 0);
        ASSERT_EQ(server->loginAs(QString::fromStdString(staff.code), QString::fromStdString(staff.password)), QString());
        Seen seen;
        watch(seen);
        openMain();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(WaitFor([&] { return RunningJobCount(main.get()) == 0 && main->isEnabled(); }, 60000));
        EXPECT_TRUE(openAndClose(c)) << "the window did not load";
        CloseMainWindow(main);
        SetRequestFailHook({});
        SetReadRefusalHandler({});
        ++opened;

        std::lock_guard g(seen.lock);
        EXPECT_EQ(seen.refusals, std::vector<std::string>{}) << "a read the window makes was refused";
        const std::set<std::string> listed = ListedFor(code);
        for (const std::string& table : seen.tables)
            EXPECT_TRUE(listed.count(table)) << table << " is read but not listed for " << code;
    }
    EXPECT_GT(opened, 20);
}
