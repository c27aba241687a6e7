// 收据查询's commands against the real server: printing three receipts one by
// one and as one report into the print test file, a batch with a receipt gone,
// the preview, the print menu of the local styles; the edit window (a
// stand-in) re-reading only its row, 复制单据 handing the receipt over,
// 操作日志 listing the save and the audit, 发送短信 through its hook; and the
// owner history of one owner opened through the owner-history hook.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <new>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "client/charging/printing/ReceiptPrinting.h"
#include "client/charging/printstyles/StyleCatalogue.h"
#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "client/core/oplog/Clt_OpLog.h"
#include "client/platform/localdb/PrintCfg.h"
#include "client/platform/report/preview/ReportPreview.h"
#include "client/platform/report/preview/ReportPrinting.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/shell/wiring/ModuleWiring.h"
#include "client/receipts/query/SS_SaleQuery2.h"
#include "client/shell/main/ModuleCommands.h"
#include "tests/e2e/client/receipts/query/QueryE2eFixture.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/Screenshot.h"

using namespace qv;
using namespace qv::test;

namespace {

// Drives the receipt query window against a live server and checks each command from several
// sides: the window's list, the PDF text, the server's tables and the requests sent. A request
// hook installed in SetUp logs print, read and print-record calls from whichever thread sends
// them, so the logs sit behind one mutex and are read through copying accessors. Most tests start
// from three(), then run a command through printWith() or a menu item. Modal windows block the
// call that opens them, so ModalLog, a local timer or OnNextModal must be armed beforehand.
// TearDown puts the shared hooks and print settings back.
class SaleQueryCommandsE2E : public QueryPrintE2e {
protected:
    void SetUp() override {
        QueryPrintE2e::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the hook and settings would be set up on a fixture that is not ready.
        if (HasFatalFailure()) return;
        gPrintPreview = false;
        gPrintFixed = false;
        gSmsSendType = 0;
        // The hook runs on the thread that sends the request, which for batch print records is a
        // job thread, hence the lock. It only takes notes: returning false lets the request go on
        // to the server, and the tests later find the raised counts there.
        SetRequestFailHook([this](const QString& method, const Json& body) {
            std::lock_guard lock(m_);
            // Only print requests whose flag2 is "0" are logged, and a missing flag2 reads as ""
            // and is skipped. A missing tbid falls back to "0", so std::stoi still gets a number.
            if (method == QStringLiteral("PR_Print/") && body.value("flag2", "") == "0")
                printed_.push_back(std::stoi(body.value("tbid", "0")));
            if (method == QStringLiteral("AA_GetPackData/")) reads_.push_back(body.value("condition", ""));
            // The thread is compared here, while the request is being sent, because by the time a
            // test reads the log that information is gone.
            if (method == QStringLiteral("PR_Printed/"))
                recorded_.push_back({std::stoi(body.value("tbid", "0")), QThread::currentThread() == qApp->thread()});
            return false;
        });
    }
    void TearDown() override {
        // This hook captures the fixture and the tests' own hooks capture their locals, so they
        // are cleared here before a later test could call into objects that no longer exist.
        SetRequestFailHook({});
        report::SetPrintTestOutput(QString());
        SetReceiptEditHook({});
        SetCopyReceiptHook({});
        SetBulkSmsHook({});
        SetOwnerHistoryHook({});
        RestoreReportFunctions();
        // The copy test leaves the handed-over receipt's id in both globals. Back at 0, the next
        // test does not inherit it.
        gCopyHeaderBillId = gCopyLinesBillId = 0;
        gPrintFixed = gPrintPreview = false;
        QueryPrintE2e::TearDown();
    }

    // The print engine's functions as the data module gives them.
    static void RestoreReportFunctions() {
        // One test swaps in a handler that throws, so TearDown installs the normal one again. The
        // data module is looked up at each call rather than captured, and while it is null a
        // function yields an empty QVariant.
        PrintReportEngine().setUserFunctionHandler([](const QString& name, const QVariantList& params) {
            return Clt_DM1 ? Clt_DM1->frxReport1UserFunction(name, params) : QVariant();
        });
    }
    // Opens 打印's menu and clicks the style's item.
    void printWith(TFrm_SS_SaleQuery1* w, int styleId) {
        // The click builds the menu, and the item is then found by object name, for example
        // DefaultName_7 for style 7. The menu is closed and the action triggered directly, so no
        // screen position matters. The assertions end only this helper: a caller carries on after
        // a failure here. It returns once the list is idle, but a job's print records may still be
        // on their way, so batch tests wait further.
        QTest::mouseClick(w->SpeedButton19, Qt::LeftButton);
        ASSERT_TRUE(w->PM_Print);
        QAction* item = w->PM_Print->findChild<QAction*>(QStringLiteral("DefaultName_") + QString::number(styleId));
        ASSERT_TRUE(item);
        w->PM_Print->close();
        item->trigger();
        ASSERT_TRUE(WaitFor([&] { return ListIdle(w, w->List); }));
    }
    std::vector<int> printed() {
        // Returns a copy taken under the lock, so the test can compare it while job threads go on
        // adding to the original.
        std::lock_guard lock(m_);
        return printed_;
    }
    std::vector<std::string> reads() {
        std::lock_guard lock(m_);
        return reads_;
    }
    struct Recorded {
        int id;
        // Tells whether the record was sent from the GUI thread, taken inside the request hook.
        bool onMainThread;
    };
    std::vector<Recorded> recorded() {
        std::lock_guard lock(m_);
        return recorded_;
    }
    // Three receipts of today, listed c, b, a, all ticked.
    TFrm_SS_SaleQuery1* three() {
        // The three amounts differ (11, 22 and 33), so a test can pick out one receipt by its
        // amount, as the failing print function does with b's 22. The ids go into the members for
        // later checks.
        a = save(today, 1, 61, {{1, 11, "甲"}});
        b = save(today, 2, 62, {{2, 22, "乙"}});
        c = save(today, 3, 61, {{3, 33, "丙"}});
        TFrm_SS_SaleQuery1* w = open();
        // An EXPECT is used because a fatal assertion returns without a value and would not
        // compile in a function that returns a pointer.
        EXPECT_EQ(Ids(w->List), (std::vector<int>{c, b, a}));
        w->List->cxGrid1->selectAllRows();
        return w;
    }

    QTemporaryDir out_;
    // Ids of the receipts saved by the current test or round, 0 until then. They rise in the order
    // saved, while the list shows the highest first, so c is row 0, b row 1 and a row 2.
    int a = 0, b = 0, c = 0;

private:
    std::mutex m_;
    std::vector<int> printed_;
    std::vector<std::string> reads_;
    std::vector<Recorded> recorded_;
};

// Every modal window that opens while it lives: the failed-records list is read and closed,
// a message box read and answered.
class ModalLog {
public:
    ModalLog() {
        timer_.setInterval(20);
        // A modal dialog runs its own event loop, in which this timer keeps firing, so the dialog
        // is closed from inside the call that opened it. The timer is a member, so the connection
        // ends with the log and the captured pointer cannot outlive it.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m) return;
            if (auto* info = qobject_cast<TFrm_Clt_ShowBillInfo*>(m)) {
                lists << info->Memo1->toPlainText().trimmed();
                // Read before the window is closed, so it shows whether the pages went out before
                // or after the list appeared.
                jobsWhenListed << report::PrintTestJobs();
                const bool screen = QGuiApplication::platformName() != QLatin1String("offscreen");
                SaveShot(info, QStringLiteral("query-refused-list-%1").arg(++shots_), screen ? ShotOf::Screen : ShotOf::Window);
                info->BitBtn3->click();
            } else if (auto* box = qobject_cast<QMessageBox*>(m)) {
                boxes << box->text();
                box->accept();
            } else if (auto* d = qobject_cast<QDialog*>(m)) {
                boxes << QString::fromLatin1(m->metaObject()->className());
                d->reject();
            }
        });
        timer_.start();
    }
    QStringList lists, boxes;
    QList<int> jobsWhenListed;  // the print jobs written when each list showed

private:
    QTimer timer_;
    // Shared by all instances, so a second log in the same run goes on counting and does not reuse
    // the first one's screenshot names.
    static inline int shots_ = 0;
};

TEST_F(SaleQueryCommandsE2E, PrintsEachSelectedReceiptOrOneReportOfAll) {
    const int style = addStyle(QStringLiteral("标准收据"));
    TFrm_SS_SaleQuery1* w = three();
    const QString pdf = out_.filePath(QStringLiteral("print.pdf"));
    report::SetPrintTestOutput(pdf);

    // One print each, the last selected first; each row's print count raised.
    printWith(w, style);
    EXPECT_EQ(report::PrintTestJobs(), 3);
    // The list runs c, b, a, so starting from the last row gives a, b, c.
    EXPECT_EQ(printed(), (std::vector<int>{a, b, c}));
    for (int id : {a, b, c}) EXPECT_EQ(PrintQty(w->List, id), 1) << id;
    // Each print replaces the file, so after three single prints it holds only c.
    const QString last = PdfText(pdf);
    EXPECT_TRUE(last.contains(QString::fromStdString(code(c)))) << last.toStdString();
    EXPECT_FALSE(last.contains(QString::fromStdString(code(a))));

    // As one report.
    gPrintFixed = true;
    // Setting the output again starts the job count afresh, which is why one report is expected
    // below and not four.
    report::SetPrintTestOutput(pdf);
    w->List->cxGrid1->selectAllRows();
    printWith(w, style);
    EXPECT_EQ(report::PrintTestJobs(), 1);
    const QString all = PdfText(pdf);
    for (int id : {a, b, c}) {
        EXPECT_TRUE(all.contains(QString::fromStdString(code(id)))) << id;
        // One print from the first round and one from this one make 2.
        EXPECT_EQ(PrintQty(w->List, id), 2) << id;
    }
    EXPECT_EQ(w->PrintStyleId, style);
}

// Another desk deleted b after this list was read, and d was printed there already (no
// reprints): one by one and as one report, both are named in one list, the others print,
// and nothing is printed or counted for b or d.
TEST_F(SaleQueryCommandsE2E, TheReceiptsGoneOrPrintedBeforeAreListedInOneDialogAndTheOthersPrint) {
    const int style = addStyle(QStringLiteral("标准收据"));
    // With repeat printing off, a receipt whose print count on the server is already 1 is refused.
    gRepeatPrint = false;
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed);
        a = save(today, 1, 61, {{1, 11, "甲"}});
        b = save(today, 2, 62, {{2, 22, "乙"}});
        c = save(today, 3, 61, {{3, 33, "丙"}});
        const int d = save(today, 1, 61, {{2, 44, "丁"}});
        TFrm_SS_SaleQuery1* w = open();
        w->List->cxGrid1->selectAllRows();
        ASSERT_EQ(Ids(w->List).size(), 4u);
        // Changed on the server only after the window has read its list, so the list still shows 0
        // for d and the refusal has to come from the server's present state. An empty string from
        // exec means the statement ran.
        ASSERT_EQ(server->exec("UPDATE ss_sale SET printqty=1 WHERE saleid=" + std::to_string(d)), "");
        const std::string gone = code(b);
        ASSERT_EQ(server->exec("DELETE FROM ss_saledetail WHERE saleid=" + std::to_string(b) +
                               "; DELETE FROM ss_sale WHERE saleid=" + std::to_string(b)),
                  "");
        gPrintFixed = fixed;
        const QString pdf = out_.filePath(QStringLiteral("batch%1.pdf").arg(fixed));
        report::SetPrintTestOutput(pdf);
        // Made anew in each round, after the window is open, so the single list expected below
        // belongs to this print alone.
        ModalLog modals;
        printWith(w, style);
        // The refused list may show after the print command has come back, so the wait also covers
        // any modal window still open.
        ASSERT_TRUE(WaitFor([&] { return NoModal() && ListIdle(w, w->List); }));
        SaveShot(w, QStringLiteral("query-after-print-%1").arg(fixed ? QStringLiteral("batch") : QStringLiteral("single")));
        EXPECT_EQ(modals.boxes, QStringList());
        ASSERT_EQ(modals.lists.size(), 1);
        // Splits on runs of line breaks, so \r\n counts once and leaves no empty line that would
        // spoil the count of two.
        const QStringList lines = modals.lists[0].split(QRegularExpression(QStringLiteral("[\r\n]+")));
        EXPECT_EQ(lines.size(), 2) << modals.lists[0].toStdString();
        EXPECT_TRUE(lines.contains(PR_MissingDataText(QString::fromStdString(gone)))) << modals.lists[0].toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("收据【%1】已打印过 1 次，系统设置不允许重复打印！")
                                       .arg(QString::fromStdString(code(d)))));
        // Four receipts less b and d leave a and c: two jobs one by one, a single job as one
        // report.
        EXPECT_EQ(report::PrintTestJobs(), fixed ? 1 : 2);
        // Both ways the pages go out before the list shows, and the receipts stay selected.
        EXPECT_EQ(modals.jobsWhenListed.value(0), fixed ? 1 : 2);
        EXPECT_EQ(w->List->cxGrid1->selectedRows().size(), 4);
        // One by one the file holds the last print (c); as one report a and c.
        const QString text = PdfText(pdf);
        EXPECT_TRUE(text.contains(QString::fromStdString(code(c))));
        // True only for the one report: printed one by one, a's page has been replaced by c's.
        EXPECT_EQ(text.contains(QString::fromStdString(code(a))), fixed);
        EXPECT_FALSE(text.contains(QString::fromStdString(gone)));
        EXPECT_FALSE(text.contains(QString::fromStdString(code(d))));
        for (int id : {a, c}) {
            EXPECT_EQ(PrintQty(w->List, id), 1) << id;
            EXPECT_EQ(server->scalar("SELECT printqty FROM ss_sale WHERE saleid=" + std::to_string(id)), "1") << id;
        }
        EXPECT_EQ(PrintQty(w->List, b), 0) << "nothing counted for the receipt gone";
        EXPECT_EQ(PrintQty(w->List, d), 0) << "the list as it was read";
        EXPECT_EQ(server->scalar("SELECT printqty FROM ss_sale WHERE saleid=" + std::to_string(d)), "1");
        // The lines go first, then the receipts. Rows left over would make the next round's list
        // longer than the four it asserts.
        ASSERT_EQ(server->exec("DELETE FROM ss_saledetail; DELETE FROM ss_sale"), "");  // the next round's own
    }
}

// The engine fails on one receipt's data part way through a batch (memory running out as its
// amount is put into words): the receipts before and after it print and count, it is listed
// with the reason and counted nowhere.
TEST_F(SaleQueryCommandsE2E, ABatchPrintsAndCountsOnlyTheReceiptsItPrepared) {
    const int style = addStyle(QStringLiteral("标准收据"));
    TFrm_SS_SaleQuery1* w = three();
    PrintReportEngine().setUserFunctionHandler([](const QString& name, const QVariantList& params) -> QVariant {
        // Receipt b has a single line of 22, so the amount in words is asked for 22 only on its
        // behalf. Other calls pass through to the data module, so a and c are prepared as usual.
        if (name == QLatin1String("AMTTOCN") && params.value(0).toDouble() == 22) throw std::bad_alloc();
        return Clt_DM1->frxReport1UserFunction(name, params);
    });
    gPrintFixed = true;
    const QString pdf = out_.filePath(QStringLiteral("part.pdf"));
    report::SetPrintTestOutput(pdf);
    ModalLog modals;
    printWith(w, style);
    // The records are sent by the job and can arrive after the list is idle, so the test also
    // waits for the two it expects, those of a and c.
    ASSERT_TRUE(WaitFor([&] { return NoModal() && ListIdle(w, w->List) && recorded().size() >= 2; }));
    EXPECT_EQ(modals.boxes, QStringList());
    ASSERT_EQ(modals.lists.size(), 1);
    EXPECT_EQ(modals.lists[0], PR_PrepareFailedText(QString::fromStdString(code(b)), QStringLiteral("内存不足")));
    EXPECT_EQ(report::PrintTestJobs(), 1);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QString::fromStdString(code(a))));
    EXPECT_TRUE(text.contains(QString::fromStdString(code(c))));
    EXPECT_FALSE(text.contains(QString::fromStdString(code(b))));
    std::vector<int> ids;
    for (const Recorded& r : recorded()) ids.push_back(r.id);
    // Sorted so that the check covers which receipts were recorded, not the order in which the
    // records went out.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{a, c}));
    for (int id : {a, b, c}) {
        const int expected = id == b ? 0 : 1;
        EXPECT_EQ(PrintQty(w->List, id), expected) << id;
        EXPECT_EQ(server->scalar("SELECT printqty FROM ss_sale WHERE saleid=" + std::to_string(id)),
                  std::to_string(expected))
            << id;
    }
}

// A batch's print records go to the server from its job, one for each receipt printed,
// never from the main thread; the list's counts rise once.
TEST_F(SaleQueryCommandsE2E, ABatchSendsItsPrintRecordsFromItsJob) {
    const int style = addStyle(QStringLiteral("标准收据"));
    TFrm_SS_SaleQuery1* w = three();
    gPrintFixed = true;
    report::SetPrintTestOutput(out_.filePath(QStringLiteral("batch.pdf")));
    printWith(w, style);
    // An idle list does not yet mean the job has sent its records, so the count of three is
    // awaited too.
    ASSERT_TRUE(WaitFor([&] { return ListIdle(w, w->List) && recorded().size() == 3; }));
    EXPECT_EQ(report::PrintTestJobs(), 1);
    std::vector<int> ids;
    for (const Recorded& r : recorded()) {
        ids.push_back(r.id);
        EXPECT_FALSE(r.onMainThread) << r.id;
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{a, b, c}));
    for (int id : {a, b, c}) {
        // Exactly 1 on both sides: a count raised by both the window and the job would show here
        // as 2.
        EXPECT_EQ(PrintQty(w->List, id), 1) << id;
        EXPECT_EQ(server->scalar("SELECT printqty FROM ss_sale WHERE saleid=" + std::to_string(id)), "1") << id;
    }
}

TEST_F(SaleQueryCommandsE2E, PreviewsInsteadOfPrintingSingleAndBatch) {
    const int style = addStyle(QStringLiteral("标准收据"));
    TFrm_SS_SaleQuery1* w = three();
    // With a test output set, a page printed by mistake would raise the job count, which has to
    // end at 0.
    report::SetPrintTestOutput(out_.filePath(QStringLiteral("none.pdf")));
    gPrintPreview = true;
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed);
        gPrintFixed = fixed;
        w->List->cxGrid1->clearSelection();
        // One row is enough for both ways, and either should open a single preview.
        w->List->cxGrid1->selectRow(0);
        int previews = 0;
        QTimer closer;
        closer.setInterval(20);
        // The preview holds up the trigger inside printWith() until it is closed, so this timer
        // closes it from within the preview's own event loop and counts it.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* p = qobject_cast<report::ReportPreview*>(QApplication::activeModalWidget())) {
                ++previews;
                p->reject();
            }
        });
        closer.start();
        printWith(w, style);
        EXPECT_EQ(previews, 1);
    }
    EXPECT_EQ(report::PrintTestJobs(), 0);
}

TEST_F(SaleQueryCommandsE2E, ThePrintMenuHoldsOnlyTheReceiptWindowsStyles) {
    const int receipt = addStyle(QStringLiteral("标准收据"));
    // The last two arguments are the style's family and type. Types 0, 1 and 2 of family 0 belong
    // in the menu. The two others each differ in one of them, (1, 0) and (0, 3), so each filter is
    // tested by itself.
    const int deposit = addStyle(QStringLiteral("收押金"), 0, 1);
    const int refund = addStyle(QStringLiteral("退押金"), 0, 2);
    const int otherFamily = addStyle(QStringLiteral("别的单据"), 1, 0);
    const int otherType = addStyle(QStringLiteral("别的类型"), 0, 3);
    TFrm_SS_SaleQuery1* w = three();
    QTest::mouseClick(w->SpeedButton19, Qt::LeftButton);
    ASSERT_TRUE(w->PM_Print);
    ASSERT_TRUE(WaitFor([&] { return w->PM_Print->isVisible(); }));
    SaveShot(w->PM_Print, QStringLiteral("receipt_query_print_menu"));
    QStringList items;
    // Puts each action's object name, text, data and HelpContext into one string, so a single
    // comparison covers content, order and count. A standard style with id 5 gives
    // DefaultName_5=标准收据/5/0.
    for (QAction* act : w->PM_Print->actions())
        items << act->objectName() + u'=' + act->text() + u'/' + act->data().toString() + u'/' +
                     act->property("HelpContext").toString();
    const auto item = [](int id, const char* name, int flag2) {
        return QStringLiteral("DefaultName_%1=%2/%1/%3").arg(id).arg(QString::fromUtf8(name)).arg(flag2);
    };
    EXPECT_EQ(items, (QStringList{item(receipt, "标准收据", 0), item(deposit, "收押金", 1), item(refund, "退押金", 2)}))
        << otherFamily << otherType;
    w->PM_Print->close();
}

TEST_F(SaleQueryCommandsE2E, EditReReadsOnlyItsRowAndItsLines) {
    TFrm_SS_SaleQuery1* w = three();
    ReceiptList* l = w->List;
    EXPECT_FALSE(l->N8->isEnabled()) << "no edit window registered";
    struct Call {
        int id, billType, viewFlag;
    };
    std::vector<Call> calls;
    int result = 0;
    SetReceiptEditHook([&](QWidget*, int id, int billType, int viewFlag) {
        calls.push_back({id, billType, viewFlag});
        // The edit window saved: a changed remark and a new line.
        if (result) {
            // The change is written straight to the database, so the window can show it only by
            // reading the row and the lines again.
            EXPECT_EQ(server->exec("UPDATE ss_sale SET m_remark='改过了', linkman='新联系人' WHERE saleid=" +
                                   std::to_string(id) +
                                   "; INSERT INTO ss_saledetail(saleid, chargeitemid, qty, amt, d_remark) VALUES(" +
                                   std::to_string(id) + ", 1, 1, 5, '补')"),
                      "");
        }
        return result;
    });
    ClickRow(l->cxGrid1, 1);
    ASSERT_TRUE(settle(w));
    // Left without saving (Esc): nothing is read again.
    const size_t before = reads().size();
    DoubleClickAt(l->cxGrid1->view()->viewport(),
                  l->cxGrid1->view()->visualRect(l->cxGrid1->gridModel()->index(1, 1)).center());
    ASSERT_TRUE(settle(w));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].id, b);
    EXPECT_EQ(calls[0].billType, 0);
    EXPECT_EQ(calls[0].viewFlag, 0);
    EXPECT_EQ(reads().size(), before);
    // Saved: the row and its lines only.
    result = 1;
    // The signal is raised by hand because the menu is never opened here, and its items are
    // enabled or disabled when it is about to show.
    w->List->AutoResfreshPop1->aboutToShow();
    ASSERT_TRUE(l->N8->isEnabled());
    l->N8->trigger();
    ASSERT_TRUE(settle(w));
    const std::vector<std::string> all = reads();
    // Only the reads after the mark are compared: two, both limited to b, one for its row and one
    // for its lines. A full reload would bring other conditions.
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()),
              (std::vector<std::string>{"saleid=" + std::to_string(b), "saleid=" + std::to_string(b)}));
    EXPECT_EQ(Cell(l, 1, "linkman"), QStringLiteral("新联系人"));
    EXPECT_EQ(LineCodes(l).size(), 2u);
    EXPECT_EQ(Ids(l), (std::vector<int>{c, b, a}));
    // A receipt of another bill type goes to the edit window with its type.
    ASSERT_EQ(server->exec("UPDATE ss_sale SET billtype=1 WHERE saleid=" + std::to_string(a)), "");
    // The type was changed behind the window's back, so the list has to be read again before the
    // row carries billtype 1.
    l->Refresh1->trigger();
    ASSERT_TRUE(settle(w));
    result = 0;
    ClickRow(l->cxGrid1, 2);
    ASSERT_TRUE(settle(w));
    w->N8Click();
    // The double click, the menu item and this direct call make three.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].id, a);
    EXPECT_EQ(calls[2].billType, 1);
}

TEST_F(SaleQueryCommandsE2E, CopyHandsTheReceiptOverAndTheLogListsSaveAndAudit) {
    TFrm_SS_SaleQuery1* w = three();
    ReceiptList* l = w->List;
    std::vector<std::pair<int, int>> copies;  // mode, the copy id at the time
    // Notes the global at the moment of the call, which proves that the receipt's id is in place
    // before the copy hook runs.
    SetCopyReceiptHook([&](int mode) { copies.push_back({mode, gCopyHeaderBillId}); });
    ClickRow(l->cxGrid1, 2);
    ASSERT_TRUE(settle(w));
    l->AutoResfreshPop1->aboutToShow();
    ASSERT_TRUE(w->N7->isEnabled());
    w->N7->trigger();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0], (std::pair<int, int>{0, a}));
    EXPECT_EQ(gCopyLinesBillId, a);

    // Audit the receipt, then its log.
    l->cxGrid1->clearSelection();
    l->cxGrid1->selectRow(2);
    // Set up before the click, because the confirmation box blocks the click until it is answered.
    BoxAnswer yes;
    yes.expect(QMessageBox::Yes);
    w->SpBtPass->click();
    ASSERT_TRUE(WaitFor([&] { return ListIdle(w, l); }));
    ClickRow(l->cxGrid1, 2);
    ASSERT_TRUE(settle(w));
    // Stays -1 if the log window never opens, which fails both checks below, since a count from
    // the server cannot be negative.
    int logRows = -1;
    OnNextModal([&](QWidget* m) {
        auto* log = qobject_cast<TFrm_Clt_OpLog*>(m);
        if (!log) return;
        // The log is filled by a job, so its rows are counted only once no job runs and the table
        // is open. Rejecting the window then lets the trigger below return.
        WaitFor([&] { return RunningJobCount(log) == 0 && log->FDM_Master1.isOpen(); });
        logRows = log->FDM_Master1.recordCount();
        log->reject();
    });
    l->N9->trigger();
    EXPECT_EQ(logRows, std::stoi(server->scalar("SELECT count(*) FROM xt_log WHERE logflag=2 AND billid=" +
                                                std::to_string(a))));
    EXPECT_GE(logRows, 2) << "the save and the audit";
}

TEST_F(SaleQueryCommandsE2E, MessagesGoThroughTheComposerHook) {
    TFrm_SS_SaleQuery1* w = three();
    w->List->AutoResfreshPop1->aboutToShow();
    EXPECT_FALSE(w->N13->isEnabled()) << "no composer registered";
    int mode = -1;
    MemTable* table = nullptr;
    SetBulkSmsHook([&](QWidget*, DataGrid* view, MemTable* t, int sendMode) {
        mode = sendMode;
        table = t;
        EXPECT_EQ(view, w->List->cxGrid1);
        EXPECT_EQ(view->selectedRowCount(), 3);
    });
    // The item's state is worked out when the menu is about to show, so registering the composer
    // has no visible effect until the signal is raised again.
    w->List->AutoResfreshPop1->aboutToShow();
    ASSERT_TRUE(w->N13->isEnabled());
    w->N13->trigger();
    EXPECT_EQ(mode, 3);
    // The very table behind the list is passed, not a copy, and it has to carry the phone field.
    EXPECT_EQ(table, &w->List->FDM_Master1);
    EXPECT_TRUE(table->hasField("phone"));
}

TEST_F(SaleQueryCommandsE2E, TheOwnerHistoryListsOneOwnersReceiptsOfEveryState) {
    // Three receipts of house 1 with different dates, payers and states, and one of house 2 that
    // must stay out. The one from two years ago shows that the history has no date limit.
    const int a1 = save(today, 1, 61, {{1, 1, "一"}});
    const int a2 = save(today.addYears(-2), 1, 61, {{2, 2, "二"}});
    const int a3 = save(today, 1, 62, {{3, 3, "三"}});
    save(today, 2, 62, {{1, 4, "别人"}});
    setState(a2, 1);
    setState(a3, 2);
    RegisterReceiptQuery();
    ASSERT_TRUE(OwnerHistoryAvailable());
    ASSERT_TRUE(RegisteredModuleWindow(QStringLiteral("dxBarLargeButton17")));
    struct Seen {
        std::vector<int> ids;
        QString caption, total, state;
        // False until the window has been looked at, so a history that never opens fails the
        // check.
        bool hidden = false;
        QStringList menu;
    };
    const auto openHistory = [&](int house, const QString& number, bool shot) {
        Seen seen;
        // Armed before the history opens. It fills seen by reference while the modal window holds
        // up OpenOwnerHistory, so the result is complete when the function returns it.
        OnNextModal([&](QWidget* m) {
            auto* h = qobject_cast<TFrm_SS_SaleQuery2*>(m);
            if (!h) return;
            WaitFor([&] { return ListIdle(h, h->List) && h->List->FDM_Master1.isOpen(); });
            seen.ids = Ids(h->List);
            seen.caption = h->windowTitle();
            seen.total = Panel(h->List, 0);
            seen.state = Cell(h->List, 1, "billstate");
            seen.hidden = !h->SpBtPass->isVisible() && !h->SpBtDelete->isVisible() && !h->SpeedButton19->isVisible() &&
                          h->SpBtClose->isVisible() && !h->List->MenuItem1->isVisible();
            for (QAction* act : h->List->AutoResfreshPop1->actions())
                if (act->isVisible()) seen.menu << (act->isSeparator() ? QStringLiteral("-") : act->text());
            EXPECT_GE(h->width(), 835);
            EXPECT_GE(h->height(), 500);
            if (shot) SaveShot(h, QStringLiteral("receipt_history"));
            QTest::keyClick(h, Qt::Key_Escape);
        });
        OpenOwnerHistory(nullptr, QStringLiteral(" a.houseid=") + QString::number(house), number + QStringLiteral("历史收据"));
        return seen;
    };
    const Seen one = openHistory(1, QStringLiteral("A101"), true);
    // The highest id comes first whatever the date: a2 is two years old and still stands between
    // a3 and a1, so row 1, whose state is read above, is a2 with state 1.
    EXPECT_EQ(one.ids, (std::vector<int>{a3, a2, a1}));
    EXPECT_EQ(one.caption, QStringLiteral("A101历史收据"));
    EXPECT_EQ(one.total, QStringLiteral("总记录：3"));
    EXPECT_EQ(one.state, QStringLiteral("已审核"));
    EXPECT_TRUE(one.hidden);
    EXPECT_EQ(one.menu.join(u' '), QStringLiteral("刷新 - 操作日志 -"));
    const Seen none = openHistory(3, QStringLiteral("C301"), false);
    EXPECT_TRUE(none.ids.empty());
    EXPECT_EQ(none.total, QStringLiteral("总记录：0"));
    // The registration is global and TearDown does not undo it, so it is taken back here for the
    // tests that follow.
    UnregisterModuleWindow(QStringLiteral("dxBarLargeButton17"));
}

}  // namespace
