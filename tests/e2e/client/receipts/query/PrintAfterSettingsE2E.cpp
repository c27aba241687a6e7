// A desk turning the print preview off while it works, in the real main window against the
// real server, three rounds: 收据查询's 打印 → 标准收据 shows the preview and 关闭 closes it,
// 系统设置 sets 打印前预览 to 0 and saves (the session loads again with the windows open),
// then 打印 → 标准收据 prints at once and the print is counted; 系统设置 turns the preview
// on again for the next round. The last save reads back after a fresh login. And a batch
// print held in the middle by the server while 系统设置 saves and the session loads again:
// it prints with the settings it started with.
#include <algorithm>

#include <QAction>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QToolBar>

#include "client/platform/report/preview/ReportPreview.h"
#include "client/platform/report/preview/ReportPrinting.h"
#include "client/platform/widgets/Ribbon.h"
#include "client/shell/settings/Clt_SysCfg.h"
#include "client/shell/startup/SessionSettings.h"
#include "tests/e2e/client/receipts/query/QueryE2eFixture.h"
#include "tests/support/e2e/MainWindowTest.h"
#include "tests/support/e2e/RecordingProxy.h"

using namespace qv;
using namespace qv::test;

namespace {

// Hands every modal window that opens while it lives to `handle`, once each.
class WatchModals {
public:
    explicit WatchModals(std::function<void(QWidget*)> handle) : handle_(std::move(handle)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || m == seen_.data()) return;
            seen_ = m;
            handle_(m);
        });
        timer_.start();
    }

private:
    std::function<void(QWidget*)> handle_;
    QTimer timer_;
    QPointer<QWidget> seen_;
};

class PrintAfterSettings : public QueryPrintE2e {
protected:
    void SetUp() override {
        QueryPrintE2e::SetUp();
        if (HasFatalFailure()) return;
        // The desk's state before the walk: previews on, reprints off (the account set's default).
        ASSERT_EQ(server->exec("UPDATE xt_accountset SET cfgvalues = '1' WHERE cfgkey = 'printpreview'"), "");
        style = addStyle(QStringLiteral("标准收据"));
        report::SetPrintTestOutput(out_.filePath(QStringLiteral("print.pdf")));
        beforeShell();
        if (HasFatalFailure()) return;
        StartShell();
        OpenMainWindow(main);
    }
    void TearDown() override {
        CloseMainWindow(main);
        StopShell();
        report::SetPrintTestOutput(QString());
        gPrintPreview = false;
        QueryPrintE2e::TearDown();
    }
    virtual void beforeShell() {}
    bool mainIdle() { return main->isEnabled() && RunningJobCount(main.get()) == 0 && NoModal(); }

    bool setPreview(const char* value) { return saveSetting(QStringLiteral("打印前预览"), value); }
    // 系统 → 系统设置: the row the user reads as `caption` gets the value, then 保存(&S).
    // True when the dialog said it saved and the session has loaded again.
    bool saveSetting(const QString& caption, const char* value) {
        bool saved = false;
        OnNextModal([&](QWidget* w) {
            auto* dlg = qobject_cast<TFrm_Clt_SysCfg*>(w);
            if (!dlg) return;
            // The dialog's table is read once its load job has ended.
            if (!WaitFor([&] {
                    return RunningJobCount(dlg) == 0 && dlg->isEnabled() && dlg->FDM_Master1.recordCount() > 0 &&
                           dlg->BitBtn4->isEnabled();
                }))
                return dlg->reject();
            DataGrid* g = dlg->cxGDBTV_M1;
            const int nameCol = g->columnOfField(QStringLiteral("name"));
            int row = -1;
            for (int r = 0; r < g->rowCount(); ++r)
                if (g->cellText(r, nameCol) == caption) row = r;
            EXPECT_GE(row, 0);
            if (row < 0) return dlg->reject();
            GridModel* m = g->gridModel();
            const int col = g->columnOfField(QStringLiteral("cfgvalues")) + 1;
            EXPECT_TRUE(m->setData(m->index(row, col), QString::fromLatin1(value), Qt::EditRole));
            QTest::mouseClick(dlg->BitBtn4, Qt::LeftButton);
            WaitFor([&] { return !dlg->isVisible(); }, 60000);
            saved = dlg->SettingsSaved == 1;
        });
        command("B_S_SysSet")->trigger();
        return saved && WaitFor([&] { return mainIdle(); }, 60000);
    }
    QAction* command(const char* component) const { return main->dxRibbon1->action(QString::fromLatin1(component)); }
    // 收据查询 from the ribbon: opened the first time, brought forward after.
    TFrm_SS_SaleQuery1* openQuery() {
        command("dxBarLargeButton17")->trigger();
        const QList<TFrm_SS_SaleQuery1*> found = main->findChildren<TFrm_SS_SaleQuery1*>();
        EXPECT_EQ(found.size(), 1);
        if (found.size() != 1) return nullptr;
        TFrm_SS_SaleQuery1* w = found.front();
        EXPECT_TRUE(WaitFor([&] { return ListIdle(w, w->List) && w->List->FDM_Master1.isOpen(); }, 60000));
        EXPECT_EQ(main->MdiArea->activeSubWindow()->widget(), w);
        return w;
    }
    struct Seen {
        int previews = 0;
        QStringList others;  // any other window that opened
    };
    // Clicks the receipt's row, then 打印 and the 标准收据 item of its menu; a preview that
    // opens is closed with 关闭 on its bar.
    Seen print(TFrm_SS_SaleQuery1* w, int saleId) {
        Seen seen;
        WatchModals watch([&seen](QWidget* m) {
            auto* p = qobject_cast<report::ReportPreview*>(m);
            if (!p) {
                seen.others << QString::fromLatin1(m->metaObject()->className());
                if (auto* d = qobject_cast<QDialog*>(m)) d->reject();
                return;
            }
            ++seen.previews;
            QAction* close = p->findChild<QAction*>(QStringLiteral("closePreview"));
            QToolBar* bar = close ? p->findChild<QToolBar*>() : nullptr;
            QWidget* button = bar ? bar->widgetForAction(close) : nullptr;
            EXPECT_TRUE(button && button->isVisible()) << "关闭 on the preview's bar";
            if (!button || !button->isVisible()) return p->reject();
            EXPECT_EQ(close->text(), QStringLiteral("关闭"));
            QTest::mouseClick(button, Qt::LeftButton);
        });
        const std::vector<int> ids = Ids(w->List);
        const auto at = std::find(ids.begin(), ids.end(), saleId);
        EXPECT_NE(at, ids.end()) << saleId;
        if (at == ids.end()) return seen;
        ClickRow(w->List->cxGrid1, static_cast<int>(at - ids.begin()));
        EXPECT_TRUE(WaitFor([&] { return ListIdle(w, w->List); }));
        chooseStyle(w);
        EXPECT_TRUE(WaitFor([&] { return ListIdle(w, w->List) && NoModal(); }, 60000));
        return seen;
    }
    // 打印 and the 标准收据 item of its menu, on the rows selected.
    void chooseStyle(TFrm_SS_SaleQuery1* w) {
        QTest::mouseClick(w->SpeedButton19, Qt::LeftButton);
        QMenu* menu = w->PM_Print;
        EXPECT_TRUE(menu && WaitFor([&] { return menu->isVisible(); }));
        if (!menu) return;
        QAction* item = menu->findChild<QAction*>(QStringLiteral("DefaultName_") + QString::number(style));
        EXPECT_TRUE(item && item->text() == QStringLiteral("标准收据"));
        if (!item) return;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    }

    QTemporaryDir out_;
    int style = 0;
    std::unique_ptr<TFrm_Main> main;
};

TEST_F(PrintAfterSettings, ThePreviewClosedAndTurnedOffTheNextPrintGoesStraightToThePrinter) {
    const int receipts[] = {save(today, 1, 61, {{1, 11, "甲"}}), save(today, 2, 62, {{2, 22, "乙"}}),
                            save(today, 3, 61, {{3, 33, "丙"}})};
    ASSERT_TRUE(gPrintPreview) << "the first load took the account set's setting";
    QPointer<TFrm_SS_SaleQuery1> w = openQuery();
    ASSERT_TRUE(w);
    int jobs = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const int id = receipts[round];
        if (round > 0) {
            ASSERT_TRUE(setPreview("1"));
            ASSERT_TRUE(gPrintPreview);
            ASSERT_EQ(openQuery(), w.data());
        }

        // The preview, closed with 关闭: nothing printed, nothing counted.
        Seen seen = print(w, id);
        EXPECT_EQ(seen.previews, 1);
        EXPECT_EQ(seen.others, QStringList());
        EXPECT_EQ(report::PrintTestJobs(), jobs);
        EXPECT_EQ(PrintQty(w->List, id), 0);

        // 打印前预览 off, saved; the list stays open while the session loads again.
        ASSERT_TRUE(setPreview("0"));
        EXPECT_FALSE(gPrintPreview);
        EXPECT_EQ(server->scalar("SELECT cfgvalues FROM xt_accountset WHERE cfgkey = 'printpreview'"), "0");
        ASSERT_TRUE(w) << "收据查询 still open";
        ASSERT_EQ(openQuery(), w.data());

        // Printed at once: into the print file, counted in the list and on the server.
        seen = print(w, id);
        EXPECT_EQ(seen.previews, 0);
        EXPECT_EQ(seen.others, QStringList()) << "printed without a window";
        EXPECT_EQ(report::PrintTestJobs(), ++jobs);
        EXPECT_EQ(PrintQty(w->List, id), 1);
        EXPECT_EQ(server->scalar("SELECT printqty FROM ss_sale WHERE saleid=" + std::to_string(id)), "1");
        EXPECT_TRUE(PdfText(report::PrintTestOutput()).contains(QString::fromStdString(code(id))));
        ASSERT_TRUE(main->isVisible());
    }

    // Nothing on the way went wrong unseen: the program folder has no error log.
    EXPECT_EQ(QDir(path("ErrorLog")).entryList(QDir::Files), QStringList());

    // A fresh login reads the saved setting back from the server.
    CloseMainWindow(main);
    ASSERT_EQ(server->loginAdmin(), QString());
    gPrintPreview = true;
    HttpClient settingsHttp, smsHttp;
    MemTable settings, sms;
    LoadUserInfo(settingsHttp, settings, smsHttp, sms);
    EXPECT_FALSE(gPrintPreview);
    const int row = settings.findRow({"cfgkey"}, {Value{std::string("printpreview")}});
    ASSERT_GE(row, 0);
    EXPECT_EQ(settings.textAt(row, settings.fieldIndex("cfgvalues")), "0");
}

// The client talks to the server through a proxy that can hold the print data back; the
// account set prints batches as one report, without the preview, titled by the company.
class PrintDuringReload : public PrintAfterSettings {
protected:
    void beforeShell() override {
        proxy = std::make_unique<RecordingProxy>(server->port());
        UseServer(QStringLiteral("127.0.0.1"), proxy->port());
        ASSERT_EQ(server->loginAdmin(), QString());
        gAccountName = QStringLiteral("演示账套");  // as the login window names it
        ASSERT_EQ(server->exec("UPDATE xt_accountset SET cfgvalues = '1' WHERE cfgkey = 'printfixed';"
                               "UPDATE xt_accountset SET cfgvalues = '0' WHERE cfgkey IN ('printpreview', 'useaccountname')"),
                  "");
    }
    void TearDown() override {
        if (proxy) proxy->release();
        PrintAfterSettings::TearDown();
        gPrintFixed = gUseAccountName = false;
    }
    std::unique_ptr<RecordingProxy> proxy;
};

TEST_F(PrintDuringReload, ABatchPrintsWithTheSettingsItStartedWithWhileTheyLoadAgain) {
    const int receipts[] = {save(today, 1, 61, {{1, 11, "甲"}}), save(today, 2, 62, {{2, 22, "乙"}}),
                            save(today, 3, 61, {{3, 33, "丙"}})};
    QPointer<TFrm_SS_SaleQuery1> w = openQuery();
    ASSERT_TRUE(w);
    ASSERT_TRUE(gPrintFixed && !gPrintPreview && !gUseAccountName);
    const QString account = gAccountName;
    ASSERT_FALSE(account.isEmpty());
    w->List->cxGrid1->selectAllRows();

    // The batch prints the first receipt and waits for the server's print data of the second
    // (the middle one in either order).
    proxy->hold("PR_Print", "\"tbid\":\"" + std::to_string(receipts[1]) + "\"");
    chooseStyle(w);
    ASSERT_TRUE(WaitFor([&] { return proxy->waiting() > 0; }, 60000));
    // Meanwhile 收据标题使用账套名称 is turned on and the session loads again.
    ASSERT_TRUE(saveSetting(QStringLiteral("收据标题使用账套名称"), "1"));
    EXPECT_TRUE(gUseAccountName);
    proxy->release();
    ASSERT_TRUE(WaitFor([&] { return ListIdle(w, w->List) && NoModal(); }, 60000));

    EXPECT_EQ(report::PrintTestJobs(), 1);
    const QString text = PdfText(report::PrintTestOutput());
    for (int id : receipts) {
        EXPECT_TRUE(text.contains(QString::fromStdString(code(id)))) << id;
        EXPECT_EQ(server->scalar("SELECT printqty FROM ss_sale WHERE saleid=" + std::to_string(id)), "1") << id;
        EXPECT_EQ(PrintQty(w->List, id), 1) << id;
    }
    EXPECT_FALSE(text.contains(account)) << "every receipt of the batch is titled as when it started";

    // The next batch takes the new setting.
    w->List->cxGrid1->selectAllRows();
    gRepeatPrint = true;
    chooseStyle(w);
    ASSERT_TRUE(WaitFor([&] { return ListIdle(w, w->List) && NoModal(); }, 60000));
    EXPECT_EQ(report::PrintTestJobs(), 2);
    EXPECT_EQ(PdfText(report::PrintTestOutput()).count(account), 3);
}

}  // namespace
