// The program's windows under the locale this program was started with (LocalesE2E.cpp starts
// it under C.UTF-8 and under de_DE.UTF-8 on its display managed by openbox), its application
// object set up as the client's main sets it up. Driven with keys and clicks through XTest
// against the real server:
//   - 收据开单: an owner with two lines of 12.5 and 100.25, 补交欠款 typed as 10.5: the totals
//     shown, and what the server stores;
//   - 导入数据: charge items from a workbook LibreOffice wrote, with prices of decimals;
//   - 收据明细统计 exported to xlsx, read back through LibreOffice.
// Every figure is checked and written, "name=value" a line, to the file QV_LOCALE_FIGURES
// names, so the starting test can compare the locales figure for figure.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "client/core/http/HttpClient.h"
#include "client/core/session/Globals.h"
#include "client/import/wizard/Clt_InputData1.h"
#include "client/platform/widgets/QtChinese.h"
#include "client/receipts/stats/RE_SS_SaleDetail1.h"
#include "client/receipts/stats/StatsFilterPanel.h"
#include "tests/e2e/client/receipts/entry/EntryFixture.h"
#include "tests/support/client/OpenAnswer.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/SofficeCsv.h"
#include "tests/support/client/XInput.h"
#include "tests/support/main/TestMain.h"

// The application object as the client's main (client/main.cpp) makes it: Qt takes the C
// library's locale from the environment, then main keeps the C number conventions.
void qv_test::BeforeApplication() { qv::HttpClient::GlobalInit(); }
void qv_test::AfterApplication() {
    qv::KeepCNumberConventions();
    qv::InitGlobalTexts();
}

using namespace qv;
using namespace qv::test;

namespace {

QPoint CentreOf(const QWidget* w) { return w->mapToGlobal(w->rect().center()); }

// Clicks the widget once its window is the active one and it can take the click (a click
// given while the window manager still hands the activation back from a closed dialog is lost).
bool ClickOn(QWidget* w, int count = 1) {
    if (!QTest::qWaitForWindowActive(w->window(), 30000)) return false;
    if (!WaitFor([w] { return w->isVisible() && w->isEnabled() && QApplication::activeWindow() == w->window(); }))
        return false;
    return XClickAt(CentreOf(w), count);
}
// The same for a box to type into: until it has the focus.
bool ClickInto(QWidget* w) { return ClickOn(w) && WaitFor([w] { return w->hasFocus(); }); }

// The file dialog a click on the button opens, answered as a person does: the path into its
// name box, then Enter.
bool ClickAndChooseFile(QWidget* button, const QString& path) {
    return ChooseFileBy([button] { return ClickOn(button); }, path);
}

// A stored amount in its shortest text (Qt's, which reads no locale).
QString Figure(double v) { return QString::number(v, 'g', 15); }

class LocaleWindows : public EntryFixture {
protected:
    void SetUp() override {
        EntryFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(qvtest::SofficeAvailable()) << "soffice is missing (scripts/setup installs it)";
        gDefaultPrint = false;
        // An owner whose two fixed charge items give the lines 12.5 and 100.25.
        for (const char* sql : {
                 "INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag, dfrate, useflag) "
                 "VALUES (67, '区域保洁费', 'L67', 12.5, 2, 9, 1, 0), (68, '区域绿化费', 'L68', 100.25, 2, 9, 1, 0)",
                 "INSERT INTO aa_house(houseid, name, tablecode, linkman, phone, departmentid, marea, units, floors, "
                 "useflag) VALUES (54, '周四', 'L-401', '周四', '13800138004', 41, 88.5, 1, 4, 0)",
                 "INSERT INTO aa_housechargeitem(houseid, chargeitemid, qty, price, remark) VALUES "
                 "(54, 67, 1, 12.5, ''), (54, 68, 1, 100.25, '')"}) {
            ASSERT_EQ(server->exec(sql), "") << sql;
        }
    }
    void TearDown() override {
        writeFigures();
        EntryFixture::TearDown();
    }

    // Keeps the figure, checked against what it must be under every locale.
    void figure(const std::string& name, const QString& value, const QString& expected) {
        EXPECT_EQ(value, expected) << name;
        figures_.emplace_back(name, value.toStdString());
    }
    void writeFigures() {
        const QString path = qEnvironmentVariable("QV_LOCALE_FIGURES");
        if (path.isEmpty()) return;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const auto& [name, value] : figures_) f.write((name + "=" + value + "\n").c_str());
    }

    // 门牌号: Down opens the owner picker, a double click takes the owner's row.
    void pickHouseByKeys(TFrm_SS_SaleInfo1& f, int houseId) {
        ASSERT_TRUE(ClickInto(f.Box_House));
        ASSERT_TRUE(XKey(QStringLiteral("Down")));
        TFrm_AA_TwoQuery* q = f.Frm_AA_TwoQuery1;
        ASSERT_TRUE(WaitFor([&] { return f.Box_House->isPopupOpen() && !q->Reading() && q->FDM_Pop.isOpen(); }));
        const int src = q->FDM_Pop.findRow({"houseid"}, {Value{int64_t(houseId)}});
        ASSERT_GE(src, 0);
        DataGrid* g = q->cxGrid1;
        QWidget* port = g->view()->viewport();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(port->window(), 30000));
        const QRect cell = g->view()->visualRect(g->gridModel()->indexOfViewRow(g->viewRowOfSource(src)));
        ASSERT_TRUE(XClickAt(port->mapToGlobal(cell.center()), 2));
        ASSERT_TRUE(WaitFor([&] { return f.Box_House->tag() == houseId && !f.Box_House->isPopupOpen(); }));
    }

    std::vector<std::pair<std::string, std::string>> figures_;
};

TEST_F(LocaleWindows, ReceiptImportAndExportKeepTheirFigures) {
    SCOPED_TRACE("LC_ALL=" + qEnvironmentVariable("LC_ALL").toStdString());

    // ---- 收据开单 ----
    loginCashier();
    int saleId = 0;
    {
        TFrm_AA_ModalAdd1 w;
        open(w);
        TFrm_SS_SaleInfo1& f = *w.SaleInfo;
        pickHouseByKeys(f, 54);
        ASSERT_TRUE(WaitFor([&] { return Idle(&f) && f.FDM_Detail1.recordCount() == 2; }));
        figure("entry.lines", Cell(f, 0, "amt") + u'|' + Cell(f, 1, "amt"), QStringLiteral("12.50|100.25"));
        // 补交欠款 typed: clicked into, its text replaced, Tab to the next box.
        ASSERT_TRUE(ClickInto(f.Edit19));
        ASSERT_TRUE(XKey(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(XType(QStringLiteral("10.5")));
        ASSERT_TRUE(XKey(QStringLiteral("Tab")));
        ASSERT_TRUE(WaitFor([&] { return !f.Edit19->hasFocus(); }));
        figure("entry.arrears", f.Edit19->text(), QStringLiteral("10.5"));
        figure("entry.items", f.Edit20->text(), QStringLiteral("112.75"));
        figure("entry.total", f.Edit11->text(), QStringLiteral("123.25"));
        figure("entry.due", f.Edit14->text(), QStringLiteral("123.25"));
        SaveShot(&w, QStringLiteral("locale-entry-") + qEnvironmentVariable("LC_ALL"));
        // 本次实收 double-clicked takes the amount due; 保存 clicked.
        ASSERT_TRUE(ClickOn(f.Edit15, 2));
        ASSERT_TRUE(WaitFor([&] { return f.Edit15->text() == f.Edit14->text(); }));
        BoxAnswer box;
        box.expect();
        ASSERT_TRUE(ClickOn(f.BitBtn1));
        ASSERT_TRUE(WaitFor([&] { return box.seen || (Idle(&f) && f.Box_House->text().isEmpty()); }, 60000));
        ASSERT_FALSE(box.seen) << "the save said: " << box.text.toStdString();
        saleId = std::stoi(scalar("SELECT ifnull(MAX(saleid), 0) FROM ss_sale WHERE houseid=54"));
    }
    ASSERT_GT(saleId, 0) << "no receipt stored";
    {
        // Read back from the server.
        MemTable m;
        HttpClient http;
        GetPackData(m, http, 0, QStringLiteral("v_ss_sale a"), QStringLiteral("*"), QStringLiteral("saleid asc"), 1,
                    QStringLiteral("saleid=") + QString::number(saleId));
        ASSERT_EQ(m.recordCount(), 1);
        figure("stored.items", Figure(m.field("xm_amt").asFloat()), QStringLiteral("112.75"));
        figure("stored.arrears", Figure(m.field("bj_amt").asFloat()), QStringLiteral("10.5"));
        figure("stored.total", Figure(m.field("t_amt").asFloat()), QStringLiteral("123.25"));
        figure("stored.received", Figure(m.field("ss_amt").asFloat()), QStringLiteral("123.25"));
        figure("stored.lines",
               QString::fromStdString(scalar("SELECT group_concat(amt, '|') FROM (SELECT amt FROM ss_saledetail "
                                             "WHERE saleid=" + std::to_string(saleId) + " ORDER BY amt)")),
               QStringLiteral("12.5|100.25"));
    }

    // ---- 导入数据: charge items from a workbook LibreOffice wrote ----
    ASSERT_EQ(server->loginAdmin(), QString());
    QTemporaryDir files;
    QString why;
    const std::optional<QString> book = qvtest::WorkbookFromCsv(files.path(), QStringLiteral("items"),
                                                                "*名称,*编号,单价\n"
                                                                "导入保洁费,IM01,12.5\n"
                                                                "导入绿化费,IM02,100.25\n"
                                                                "导入照明费,IM03,0.75\n",
                                                                QStringLiteral("xlsx"), &why);
    ASSERT_TRUE(book) << why.toStdString();
    {
        TFrm_Clt_InputData1 w;
        w.ImportKind = 1;
        w.show();
        auto idle = [&] { return RunningJobCount(&w) == 0 && w.isEnabled(); };
        ASSERT_TRUE(ClickAndChooseFile(w.SpeedButton1, *book));
        ASSERT_TRUE(WaitFor(idle, 60000));
        ASSERT_TRUE(ClickOn(w.BitBtn2));  // 下一步: the columns
        ASSERT_TRUE(WaitFor([&] { return idle() && w.ValueListEditor1->isVisible(); }, 60000));
        ASSERT_TRUE(ClickOn(w.BitBtn2));  // 下一步: the run
        ASSERT_TRUE(WaitFor(
            [&] {
                return idle() && w.ListView3->isVisible() && !w.ProgressBar1->isVisible() &&
                       w.ListView3->topLevelItemCount() + w.ListView2->topLevelItemCount() >= 3;
            },
            60000));
        QStringList done, failed;
        for (int i = 0; i < w.ListView3->topLevelItemCount(); ++i) done << w.ListView3->topLevelItem(i)->text(0);
        for (int i = 0; i < w.ListView2->topLevelItemCount(); ++i) failed << w.ListView2->topLevelItem(i)->text(0);
        figure("import.failed", failed.join(u'|'), QString());
        figure("import.done", done.join(u'|'), QStringLiteral("导入成功！行(2)|导入成功！行(3)|导入成功！行(4)"));
    }
    figure("import.stored",
           QString::fromStdString(scalar("SELECT group_concat(price, '|') FROM (SELECT price FROM aa_chargeitem "
                                         "WHERE tablecode LIKE 'IM%' ORDER BY tablecode)")),
           QStringLiteral("12.5|100.25|0.75"));

    // ---- 收据明细统计 exported to xlsx, read back by LibreOffice ----
    {
        TFrm_RE_SS_SaleDetail1 w;
        w.show();
        auto settled = [&] { return w.isEnabled() && RunningJobCount(&w) == 0 && w.cxGrid1->columnCount() > 0; };
        ASSERT_TRUE(WaitFor(settled));
        // Every state of the receipt's day: the receipt is waiting for its audit.
        w.Filter->DateTimePicker1->setDate(w.Filter->DateTimePicker2->date());
        ASSERT_TRUE(ClickOn(w.Filter->SpeedButton3));
        ASSERT_TRUE(WaitFor([&] { return settled() && w.FDM_Master1.isOpen() && w.FDM_Master1.recordCount() == 2; }));
        // Both lines chosen: a click on the first, then Ctrl+A.
        DataGrid* g = w.cxGrid1;
        const QRect first = g->view()->visualRect(g->gridModel()->indexOfViewRow(g->viewRowOfSource(0)));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 30000));
        ASSERT_TRUE(XClickAt(g->view()->viewport()->mapToGlobal(first.center())));
        ASSERT_TRUE(WaitFor([&] { return g->view()->hasFocus(); }));
        ASSERT_TRUE(XKey(QStringLiteral("ctrl+a")));
        ASSERT_TRUE(WaitFor([&] { return g->selectedRowCount() == 2; }));
        const QString path = files.filePath(QStringLiteral("明细.xlsx"));
        BoxAnswer info;
        info.expect();
        ASSERT_TRUE(ClickAndChooseFile(w.SpeedButton2, path));
        ASSERT_TRUE(WaitFor([&] { return info.seen; }));
        EXPECT_EQ(info.text, QStringLiteral("导出成功！已保存到本机电脑上：") + path);
        QString message;
        const auto rows = qvtest::ReadBackWithSoffice(path, &message);
        ASSERT_TRUE(rows) << message.toStdString();
        // The 金额 column, under its caption in the first row.
        ASSERT_FALSE(rows->empty());
        const int amount = rows->front().indexOf(QStringLiteral("金额"));
        ASSERT_GE(amount, 0) << rows->front().join(u',').toStdString();
        QStringList amounts;
        for (size_t r = 1; r < rows->size(); ++r)
            if (amount < (*rows)[r].size() && !(*rows)[r][amount].isEmpty()) amounts << (*rows)[r][amount];
        figure("export.amounts", amounts.join(u'|'), QStringLiteral("12.50|12.50|100.25|100.25|112.75"));
    }
}

}  // namespace
