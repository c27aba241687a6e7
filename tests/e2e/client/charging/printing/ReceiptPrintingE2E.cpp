// Receipt printing against the real server: what "PR_Print/" answers, the
// print tables a style fills, the sample receipt printed into a PDF with its
// lines and the amount in capital words, batches of receipts each with its own
// data, a batch with a receipt gone, and the designer hook.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "client/charging/printing/ReceiptPrinting.h"
#include "client/platform/report/designer/ReportDesigner.h"
#include "client/core/requests/Requests.h"
#include "client/platform/report/ReportExport.h"
#include "client/platform/report/preview/ReportPreview.h"
#include "client/platform/report/preview/ReportPrinting.h"
#include "tests/e2e/client/charging/printing/PrintFixture.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/WindowWaits.h"

using namespace qv;

namespace {

// Prints go into a PDF file that a test names, and PrintTestJobs counts them, so no printer is
// needed. The shared print tables and the report engine keep the last print's data, which the
// tests read afterwards.
class ReceiptPrintingE2E : public test::PrintFixture {
protected:
    // These settings are globals that the tests change, so they are put back to one known state
    // before each test.
    void SetUp() override {
        PrintFixture::SetUp();
        gPrintPreview = false;
        gRepeatPrint = true;
        gSmsSendType = 0;
        gUseAccountName = false;
        gCompanyName = QStringLiteral("测试物业公司");
        gAccountName = QStringLiteral("测试账套");
    }
    // The hooks set by the tests hold references to local variables of the test body. They are
    // cleared before the fixture closes, so that no request or design call made later reaches
    // variables that are gone.
    void TearDown() override {
        report::SetPrintTestOutput(QString());
        SetRequestFailHook({});
        SetReportDesignerHook({});
        PrintFixture::TearDown();
    }
    // The receipt list as the receipt query holds it: key and print count.
    void readBills(MemTable& bills) {
        HttpClient http;
        // Asks for the receipts from 71 upwards in key order; the test data has three of them, 71
        // to 73.
        GetPackData(bills, http, 0, QStringLiteral("v_ss_sale a"), QStringLiteral("saleid,billcode,printqty"),
                    QStringLiteral("saleid asc"), 1, QStringLiteral("saleid>=71"));
        ASSERT_EQ(bills.recordCount(), 3);
    }
    // Reads the list the caller passed, not the server, and leaves its current row on that
    // receipt.
    static int64_t PrintQty(MemTable& bills, int64_t key) {
        EXPECT_TRUE(bills.locate({"saleid"}, {Value{key}}));
        return bills.field("printqty").asInteger();
    }
    // The words come from the program's own function. A test that looks for them shows that the
    // page carries what the function returns, not that the wording itself is right.
    QString capitalWords(double amount) {
        return Clt_DM1->frxReport1UserFunction(QStringLiteral("AMTTOCN"), {amount}).toString();
    }
};

TEST_F(ReceiptPrintingE2E, PrintDataAnswersTheHeaderTheSortedLinesOrColumnsOnly) {
    struct Case {
        // Part 0 is the receipt's header and part 1 its lines, so receipt 71 gives one row and
        // then two. Keys 0 and 99 give no rows, but the columns must still be there.
        int tbid, part, rows;
        const char* column;  // a column of the view the template binds to
        QString firstValue;
    } cases[] = {
        {71, 0, 1, "billcode", QStringLiteral("PSK-071")},
        {71, 1, 2, "by_chargeitemno", QStringLiteral("PF01")},  // sorted by charge item number
        {0, 0, 0, "by_housename", {}},
        {0, 1, 0, "by_chargeitemname", {}},
        {99, 0, 0, "ss_amt", {}},  // a receipt that does not exist
        {99, 1, 0, "amt", {}},
    };
    for (const auto& k : cases) {
        MemTable t;
        // The key reaches PR_GetPrintData through this global and not as an argument, so it has to
        // be set before the call.
        gPrintBillId = k.tbid;
        PR_GetPrintData(t, 0, 0, k.part, QString());
        // A table that is open without rows is a good answer; a table that is not open means the
        // read brought nothing. The row count alone could not tell them apart.
        ASSERT_TRUE(t.isOpen()) << k.tbid << "/" << k.part;
        EXPECT_TRUE(t.hasField(k.column)) << k.column;
        EXPECT_EQ(t.recordCount(), k.rows) << k.tbid << "/" << k.part;
        if (k.rows > 0) {
            t.first();
            EXPECT_EQ(QString::fromStdString(t.field(k.column).asString()), k.firstValue);
        }
    }
    // Deposit styles read the same lines.
    MemTable deposit;
    gPrintBillId = 71;
    // The third argument is 2 here and was 0 above, with the same key and part, and the same two
    // lines come back.
    PR_GetPrintData(deposit, 0, 2, 1, QString());
    EXPECT_EQ(deposit.recordCount(), 2);
    EXPECT_EQ(server->scalar("SELECT printqty FROM ss_sale WHERE saleid=71"), "0") << "a read changes nothing";
}

TEST_F(ReceiptPrintingE2E, PrintDataRefusesKeysAndFlagsThatAreNoWholeNumbers) {
    HttpClient http;
    // Each set spoils one value and keeps the others good: text behind the key, a letter as the
    // part, a letter as the first flag, an empty key, and part 2, which is a whole number but
    // neither header nor lines.
    for (auto [flag1, part, tbid] : {std::tuple{"0", "0", "71 or 1=1"}, {"0", "x", "71"}, {"a", "0", "71"},
                                     {"0", "0", ""}, {"0", "2", "71"}}) {
        RequestBody body = RequestBody::Envelope();
        body.add("flag", "0").add("flag1", flag1).add("flag2", part).add("tbid", tbid).add("condition", "");
        const auto reply = PostRequest(http, MethodPath(method::kPrintData), body);
        ASSERT_TRUE(reply) << tbid;
        // The "?" stands in for a missing field, so the check passes just when the field is
        // present and empty. For the message below it is the other way round: missing counts as
        // empty and fails.
        EXPECT_EQ(ResultText(*reply, "datacontent").value_or(QStringLiteral("?")), QString()) << tbid;
        EXPECT_FALSE(ResultText(*reply, "msg").value_or(QString()).isEmpty()) << tbid;
    }
}

TEST_F(ReceiptPrintingE2E, RequestBodiesCarryTheShiftedFlagsInOrder) {
    std::vector<std::string> bodies;
    // Used as a recorder: it keeps the body of each print data request and returns false, so that
    // no request is made to fail.
    SetRequestFailHook([&](const QString& m, const Json& body) {
        if (m == QStringLiteral("PR_Print/")) bodies.push_back(body.dump());
        return false;
    });
    QTemporaryDir out;
    report::SetPrintTestOutput(out.filePath(QStringLiteral("bodies.pdf")));
    // A deposit-received style of three data sets: its type travels as "flag1", two detail reads.
    const int deposit = addStyle(QStringLiteral("押金收据"), QString(), 3, 1);
    PR_PrintBill(0, 71, QString(), QString(), nullptr, 0, deposit);
    // The first argument 1 asks for design mode. Key 71 is passed but must travel as 0, and a
    // style of two data sets sends two requests, even with no designer registered.
    PR_PrintBill(1, 71, QString(), QString(), nullptr, 0, styleId);
    // The bodies are compared as whole strings, so the order of the fields counts as well as their
    // values. The account and operator are taken from the session, since they can differ between
    // runs.
    const std::string env = "{\"loginflag\":\"0\",\"accountid\":\"" + std::to_string(gAccountId) + "\",\"opid\":\"" +
                            std::to_string(gOperatorId) + "\",";
    const std::vector<std::string> expected = {
        env + "\"flag\":\"0\",\"flag1\":\"1\",\"flag2\":\"0\",\"tbid\":\"71\",\"condition\":\"\"}",
        env + "\"flag\":\"0\",\"flag1\":\"1\",\"flag2\":\"1\",\"tbid\":\"71\",\"condition\":\"\"}",
        env + "\"flag\":\"0\",\"flag1\":\"1\",\"flag2\":\"1\",\"tbid\":\"71\",\"condition\":\"\"}",
        // Design mode reads with key 0, so that the designer sees the fields.
        env + "\"flag\":\"0\",\"flag1\":\"0\",\"flag2\":\"0\",\"tbid\":\"0\",\"condition\":\"\"}",
        env + "\"flag\":\"0\",\"flag1\":\"0\",\"flag2\":\"1\",\"tbid\":\"0\",\"condition\":\"\"}",
    };
    // Comparing the whole list also catches a request too many, one too few or one out of order.
    EXPECT_EQ(bodies, expected);
}

TEST_F(ReceiptPrintingE2E, TheSampleReceiptPrintsItsLinesAndTheCapitalWordsAmount) {
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("print.pdf"));
    report::SetPrintTestOutput(pdf);
    MemTable bills;
    readBills(bills);
    // The same receipt is printed twice, once under the company name and once under the account
    // name, which is why its count ends at 2.
    for (bool useAccount : {false, true}) {
        SCOPED_TRACE(useAccount);
        gUseAccountName = useAccount;
        // The job counter goes on from the first pass to the second, so the check is against its
        // value just before the print.
        const int jobs = report::PrintTestJobs();
        PR_PrintBill(0, 71, QString(), QStringLiteral("saleid"), &bills, 1, styleId);
        ASSERT_EQ(report::PrintTestJobs(), jobs + 1);
        // A style of two data sets fills the master and one detail table only.
        EXPECT_EQ(Clt_DM1->FDM_Print1.recordCount(), 1);
        // Receipt 71 has two lines. The three tables after this one must be closed, since the
        // style does not use them and open ones could hand rows to a template.
        EXPECT_EQ(Clt_DM1->FDM_Print2.recordCount(), 2);
        for (MemTable* t : {&Clt_DM1->FDM_Print3, &Clt_DM1->FDM_Print4, &Clt_DM1->FDM_Print5})
            EXPECT_FALSE(t->isOpen());
        EXPECT_TRUE(QFileInfo(pdf).size() > 0) << "printed into the test file";
        // The pages that went to the printer, read back as text (the printer's file draws
        // small text as outlines, which pdftotext cannot read).
        const QString pages = out.filePath(QStringLiteral("pages.pdf"));
        // The engine still holds the pages of the print just made. They have to be exported before
        // the next pass prepares new ones.
        ASSERT_TRUE(report::ExportPdf(PrintReportEngine().prepared(), pages).ok);
        const QString text = PdfText(pages);
        // The receipt's number, texts from its data and its amount of 123.5 in words must all be
        // on the pages; a failure shows the whole text that was read.
        for (const QString& s : {QStringLiteral("PSK-071"), QStringLiteral("印刷物业费"), QStringLiteral("印刷水费"),
                                 QStringLiteral("五月二"), QStringLiteral("赵一"), capitalWords(123.5)})
            EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
        const QString title = (useAccount ? gAccountName : gCompanyName) + QStringLiteral("（业主联）");
        EXPECT_TRUE(text.contains(title)) << title.toStdString();
        // The name that was not chosen must be absent, or a title that printed both names would
        // pass.
        EXPECT_FALSE(text.contains(useAccount ? gCompanyName : gAccountName));
    }
    EXPECT_EQ(PrintQty(bills, 71), 2) << "raised once per print, in the caller's table";
    EXPECT_EQ(PrintQty(bills, 72), 0);
    EXPECT_EQ(server->scalar("SELECT printqty FROM ss_sale WHERE saleid=71"), "2") << "and on the server";
    EXPECT_EQ(server->scalar("SELECT printqty FROM ss_sale WHERE saleid=72"), "0");
}

TEST_F(ReceiptPrintingE2E, ABatchPrintsEachReceiptWithItsOwnDataAndReturnsTheOnesGone) {
    MemTable bills;
    // Read before a receipt is deleted, so the list still holds 72 when the counts are checked at
    // the end.
    readBills(bills);
    QTemporaryDir out;
    struct Case {
        const char* name;
        bool removeSecond;
        std::vector<int64_t> missed;
    } cases[] = {{"all three", false, {}}, {"second gone", true, {72}}};
    // Given as 71, 72, 73 and prepared in reverse as 73, 72, 71, which also decides the order of
    // the pages.
    const std::vector<PrintedBill> selected{
        {71, QStringLiteral("PSK-071")}, {72, QStringLiteral("PSK-072")}, {73, QStringLiteral("PSK-073")}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        if (k.removeSecond) {
            // Removing the header row is enough for the receipt to count as gone.
            ASSERT_EQ(server->exec("DELETE FROM ss_sale WHERE saleid=72"), "");
        }
        const PreparedBatch batch = PR_PrintSelBills(selected, styleId, PrintSettings::FromSession());
        std::vector<int64_t> missed, prepared;
        for (const BatchRefusal& r : batch.leftOut) {
            missed.push_back(r.key);
            // The key completes the receipt's number: 72 gives PSK-072. The reason must name the
            // receipt it belongs to.
            EXPECT_EQ(r.reason, PR_MissingDataText(QStringLiteral("PSK-0%1").arg(r.key)));
        }
        for (const PrintedBill& b : batch.prepared) prepared.push_back(b.key);
        EXPECT_EQ(missed, k.missed);
        // A receipt left out leaves no gap: without 72 the order is 73, 71.
        EXPECT_EQ(prepared, k.removeSecond ? (std::vector<int64_t>{73, 71}) : (std::vector<int64_t>{73, 72, 71}));
        const QString pdf = out.filePath(QString::fromUtf8(k.name) + QStringLiteral(".pdf"));
        ASSERT_TRUE(report::ExportPdf(PrintReportEngine().prepared(), pdf).ok);
        // One page per receipt, the last selected first.
        const int pages = PrintReportEngine().prepared().pageCount();
        EXPECT_EQ(pages, k.removeSecond ? 2 : 3);
        QStringList pageTexts;
        for (int p = 1; p <= pages; ++p) {
            QProcess t;
            // Giving the same page as first and last limits the output to that page, and the dash
            // sends the text to standard output. Pages count from 1 here, while the collected
            // texts count from 0.
            t.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                                                  QString::number(p), pdf, QStringLiteral("-")});
            // This also fails when the program could not be started, so a machine without
            // pdftotext stops here and not at an odd text comparison.
            ASSERT_TRUE(t.waitForFinished(60000));
            pageTexts << QString::fromUtf8(t.readAllStandardOutput());
        }
        // Receipt 71 is on the last page, at index 2 with three receipts and 1 with two. A page
        // that is missing gives an empty text, so the checks fail without reading past the end.
        const QString p73 = pageTexts.value(0), p71 = pageTexts.value(pages - 1);
        EXPECT_TRUE(p73.contains(QStringLiteral("PSK-073")) && p73.contains(QStringLiteral("五月四")) &&
                    p73.contains(capitalWords(9.06)));
        // These texts belong to receipts 71 and 72. Finding one here would mean that data of one
        // receipt got onto the page of another.
        EXPECT_FALSE(p73.contains(QStringLiteral("五月一")) || p73.contains(QStringLiteral("五月三")));
        EXPECT_TRUE(p71.contains(QStringLiteral("PSK-071")) && p71.contains(QStringLiteral("五月一")) &&
                    p71.contains(QStringLiteral("五月二")) && p71.contains(capitalWords(123.5)));
        EXPECT_FALSE(p71.contains(QStringLiteral("五月四")) || p71.contains(QStringLiteral("五月三")));
        if (!k.removeSecond) {
            const QString p72 = pageTexts.value(1);
            EXPECT_TRUE(p72.contains(QStringLiteral("PSK-072")) && p72.contains(QStringLiteral("钱二")) &&
                        p72.contains(QStringLiteral("五月三")));
            EXPECT_FALSE(p72.contains(QStringLiteral("赵一")) || p72.contains(QStringLiteral("五月一")));
        } else {
            EXPECT_FALSE(pageTexts.join(u'\n').contains(QStringLiteral("钱二")));
        }
    }
    // Prepared is not printed: the caller counts what went out (PR_OutputPreparedBills).
    for (int64_t key : {71, 72, 73}) EXPECT_EQ(PrintQty(bills, key), 0) << key;
    // Checks the server as well as the list: preparing both batches has recorded no print.
    EXPECT_EQ(server->scalar("SELECT sum(printqty) FROM ss_sale"), "0");
}

TEST_F(ReceiptPrintingE2E, DesignModeOpensTheRegisteredDesignerOnTheTemplateAndPrintsNothing) {
    QTemporaryDir out;
    report::SetPrintTestOutput(out.filePath(QStringLiteral("design.pdf")));
    EXPECT_FALSE(HasReportDesignerHook());
    PR_PrintBill(1, 71, QString(), QString(), nullptr, 0, styleId);  // no designer: nothing happens
    // Design mode without a designer must not fall back to printing.
    EXPECT_EQ(report::PrintTestJobs(), 0);
    QString file;
    // Starting at -1 shows whether the hook ran at all. Starting at 0, the check for no rows would
    // pass without it.
    int masterColumns = -1, masterRows = -1;
    // Stands in for the designer and notes the file and the size of the master table at the moment
    // a designer would see them. Looking up "Title" asks whether the template is already loaded
    // into the engine.
    SetReportDesignerHook([&](QWidget*, report::ReportEngine& engine, const QString& f) {
        file = f;
        masterColumns = Clt_DM1->FDM_Print1.fieldCount();
        masterRows = Clt_DM1->FDM_Print1.recordCount();
        return engine.findObject(QStringLiteral("Title")) != nullptr;
    });
    EXPECT_TRUE(HasReportDesignerHook());
    PR_PrintBill(1, 71, QString(), QString(), nullptr, 0, styleId);
    // The style's file name is resolved to its full path before the designer gets it.
    EXPECT_EQ(file, *TemplatePath(QStringLiteral("ss_receipt1.fr3")));
    EXPECT_GT(masterColumns, 10) << "the fields of the master row";
    EXPECT_EQ(masterRows, 0) << "key 0: columns without rows";
    EXPECT_EQ(report::PrintTestJobs(), 0);
}

TEST_F(ReceiptPrintingE2E, TheRegisteredDesignerOpensOnTheStylesTemplateWithTheFieldsOfTheBill) {
    // Puts the program's real designer in place of a test hook. TearDown takes it out again, as
    // the design mode test expects none to be registered at its start.
    RegisterReportDesigner();
    ASSERT_TRUE(HasReportDesignerHook());
    bool opened = false;
    QString file;
    int masterColumns = -1;
    // Has to be set before the print call, because the designer opens as a modal window and the
    // call does not return until that window closes.
    OnNextModal([&](QWidget* m) {
        auto* d = qobject_cast<report::ReportDesigner*>(m);
        if (!d) {
            ADD_FAILURE() << "not the report designer";
            // A window of another kind is closed too, so that the test fails with a message and
            // does not wait for ever.
            m->close();
            return;
        }
        opened = true;
        file = PrintReportEngine().fileName();
        masterColumns = Clt_DM1->FDM_Print1.fieldCount();
        // Closes the designer without accepting, which lets PR_PrintBill return.
        d->reject();
    });
    PR_PrintBill(1, 71, QString(), QString(), nullptr, 0, styleId);
    EXPECT_TRUE(opened);
    EXPECT_EQ(file, *TemplatePath(QStringLiteral("ss_receipt1.fr3")));
    EXPECT_GT(masterColumns, 10);
}

TEST_F(ReceiptPrintingE2E, AStyleWhoseFileIsMissingOrNoPlainNamePrintsNothing) {
    QTemporaryDir out;
    report::SetPrintTestOutput(out.filePath(QStringLiteral("none.pdf")));
    std::optional<PrintCfgRow> row;
    ASSERT_TRUE(ReadPrintCfgById(*Clt_DM1->Con_Print, styleId, row));
    ASSERT_TRUE(row);
    // A template that once printed must not print for a style without one.
    PR_PrintBill(0, 71, QString(), QString(), nullptr, 0, styleId);
    // The starting point for the loop: one job has gone out, and the count must still be 1 after
    // both failures.
    ASSERT_EQ(report::PrintTestJobs(), 1);
    // The first is a plain name with no file behind it; the second has a path in it that leads out
    // of the template folder. Both must fail.
    for (const QString& file : {QStringLiteral("ss_receipt9.fr3"), QStringLiteral("../Print_bak/Sample_Receipt.fr3")}) {
        row->printFile = file;
        // Stored in the style table, because PR_PrintBill gets the style's id and looks the file
        // name up itself.
        ASSERT_TRUE(UpdatePrintCfg(*Clt_DM1->Con_Print, *row));
        BoxAnswer box;
        box.expect();
        EXPECT_EQ(PR_PrintBill(0, 71, QString(), QString(), nullptr, 0, styleId), PrintOutcome::Failed);
        EXPECT_EQ(report::PrintTestJobs(), 1) << file.toStdString();
        EXPECT_TRUE(box.seen && box.text.startsWith(QStringLiteral("打印失败！"))) << box.text.toStdString();
    }
    EXPECT_EQ(server->scalar("SELECT printqty FROM ss_sale WHERE saleid=71"), "1") << "only the print that went out";
    // The style still has the last name from the loop. A batch reports the failure as a reason for
    // the receipt it leaves out, so no message box has to be answered here.
    const PreparedBatch batch = PR_PrintSelBills({{71, QStringLiteral("PSK-071")}}, styleId, PrintSettings::FromSession());
    EXPECT_TRUE(batch.prepared.empty());
    ASSERT_EQ(batch.leftOut.size(), 1u);
    EXPECT_EQ(batch.leftOut[0].reason, PR_PrepareFailedText(QStringLiteral("PSK-071"), QStringLiteral("报表没有模板内容")));
}

// Another desk deleted the receipt after this list was read: its print is refused with its
// number, nothing prints, nothing is counted and no message is queued.
TEST_F(ReceiptPrintingE2E, AReceiptWhoseDataDidNotArriveIsRefusedByItsNumberAndNothingPrints) {
    // Read before the delete, so the list still offers receipt 72 as it would on a desk that has
    // not refreshed.
    MemTable bills;
    readBills(bills);
    ASSERT_EQ(server->exec("DELETE FROM ss_saledetail WHERE saleid=72; DELETE FROM ss_sale WHERE saleid=72"), "");
    QTemporaryDir out;
    report::SetPrintTestOutput(out.filePath(QStringLiteral("gone.pdf")));
    gSmsSendType = 2;
    int queued = 0;
    // Counts the requests that queue a message and lets them through. The count must stay 0 over
    // four refusals: two prints in each of the two passes.
    SetRequestFailHook([&](const QString& m, const Json&) {
        if (m == QStringLiteral("AA_OA_Mysms/")) ++queued;
        return false;
    });
    // The refusal must come before the choice between preview and direct print, so both ways are
    // tried and neither may open a window other than the expected box.
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview);
        gPrintPreview = preview;
        BoxAnswer box;
        box.expect();
        EXPECT_EQ(PR_PrintBill(0, 72, QString(), QStringLiteral("saleid"), &bills, 1, styleId), PrintOutcome::Refused);
        EXPECT_TRUE(box.seen);
        EXPECT_EQ(box.text, PR_MissingDataText(QStringLiteral("PSK-072")));
        // The line above compares with the program's own text and would follow any change to it;
        // this one pins the wording the user reads.
        EXPECT_EQ(box.text, QStringLiteral("收据【PSK-072】的打印数据未能读取（已被删除或服务器没有应答），未打印。"));
        // Listed with others instead of a box of its own when the caller asks.
        QString refusal;
        // With a string passed as the last argument the refusal is written into it. The caller
        // gets the same words the box showed.
        EXPECT_EQ(PR_PrintBill(0, 72, QString(), QStringLiteral("saleid"), &bills, 1, styleId, &refusal),
                  PrintOutcome::Refused);
        EXPECT_EQ(refusal, box.text);
    }
    EXPECT_EQ(report::PrintTestJobs(), 0);
    EXPECT_EQ(PrintQty(bills, 72), 0);
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(server->scalar("SELECT sum(printqty) FROM ss_sale"), "0");
}

// A line with a start and no end prints its start alone, without a dangling "至".
TEST_F(ReceiptPrintingE2E, TheSampleReceiptPrintsAPeriodOnlyAsFarAsItIsKnown) {
    // Receipt 73 gets a start without an end and 72 gets both dates, one for each form of the
    // printed period.
    ASSERT_EQ(server->exec("UPDATE ss_saledetail SET startdate='2026-12-17', enddate=NULL WHERE saleid=73; "
                           "UPDATE ss_saledetail SET startdate='2026-05-01', enddate='2026-05-31' WHERE saleid=72"),
              "");
    QTemporaryDir out;
    report::SetPrintTestOutput(out.filePath(QStringLiteral("print.pdf")));
    struct Case {
        int saleId;
        QString shown, notShown;
    } cases[] = {{73, QStringLiteral("2026-12-17"), QStringLiteral("2026-12-17至")},
                 {72, QStringLiteral("2026-05-01至2026-05-31"), QString()}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.saleId);
        EXPECT_EQ(PR_PrintBill(0, k.saleId, QString(), QString(), nullptr, 0, styleId), PrintOutcome::Printed);
        // One file per receipt, pages73.pdf and pages72.pdf, so the second check cannot read the
        // first receipt's pages.
        const QString pages = out.filePath(QStringLiteral("pages%1.pdf").arg(k.saleId));
        ASSERT_TRUE(report::ExportPdf(PrintReportEngine().prepared(), pages).ok);
        const QString text = PdfText(pages);
        EXPECT_TRUE(text.contains(k.shown)) << text.toStdString();
        // An empty text means there is nothing to rule out. It must be skipped, since contains()
        // is true for an empty string and the check would fail on any page.
        if (!k.notShown.isEmpty()) {
            EXPECT_FALSE(text.contains(k.notShown)) << text.toStdString();
        }
    }
}

// Without reprints the preview's export is the receipt's one print: it counts in the list and
// on the server, and the receipt prints no more. The preview and its file are named by the
// receipt's number (by the numbers for a batch), not by the template.
TEST_F(ReceiptPrintingE2E, WithoutReprintsThePreviewsExportCountsAndItIsNamedByTheReceipt) {
    gPrintPreview = true;
    gRepeatPrint = false;
    MemTable bills;
    readBills(bills);
    QTemporaryDir out;
    struct Seen {
        QString caption, suggested;
        // Both start as true, so the later checks for false fail if the preview never opened.
        bool printOn = true, exportOn = true;
    };
    int exports = 0;
    // Arranges what happens in the next preview: note its title, answer the file question, export,
    // read the state of the buttons and close. The record is held by reference, so it has to live
    // until the print call returns.
    const auto exportInPreview = [&](Seen& seen) {
        OnNextModal([&](QWidget* m) {
            auto* p = qobject_cast<report::ReportPreview*>(m);
            if (!p) return;
            seen.caption = p->windowTitle();
            // Replaces the file dialog, which would block the test. It keeps the suggested file
            // name and returns a numbered path, so the first export goes to exported1.pdf.
            p->setFileChooser([&](report::ReportPreview::ExportKind, const QString& suggested) {
                seen.suggested = QFileInfo(suggested).fileName();
                return out.filePath(QStringLiteral("exported%1.pdf").arg(++exports));
            });
            if (QAction* a = p->findChild<QAction*>(QStringLiteral("export_pdf"))) a->trigger();
            // Read after the export on purpose: without reprints, that one export must switch off
            // printing and further exports while the preview is still open.
            seen.printOn = p->findChild<QAction*>(QStringLiteral("print"))->isEnabled();
            seen.exportOn = p->findChild<QWidget*>(QStringLiteral("export"))->isEnabled();
            p->reject();
        });
    };
    Seen one;
    exportInPreview(one);
    // The print button was not used and the preview was closed by rejecting it, yet the result is
    // Printed, because the export counts as the print.
    EXPECT_EQ(PR_PrintBill(0, 71, QString(), QStringLiteral("saleid"), &bills, 1, styleId), PrintOutcome::Printed);
    EXPECT_EQ(one.caption, QStringLiteral("打印预览 - PSK-071"));
    EXPECT_EQ(one.suggested, QStringLiteral("PSK-071.pdf"));
    EXPECT_FALSE(one.printOn);
    EXPECT_FALSE(one.exportOn);
    EXPECT_TRUE(PdfText(out.filePath(QStringLiteral("exported1.pdf"))).contains(QStringLiteral("PSK-071")));
    EXPECT_EQ(PrintQty(bills, 71), 1);
    EXPECT_EQ(server->scalar("SELECT printqty FROM ss_sale WHERE saleid=71"), "1");
    BoxAnswer box;
    box.expect();
    // The export used up the one print, so the same receipt is refused before a second preview can
    // open.
    EXPECT_EQ(PR_PrintBill(0, 71, QString(), QStringLiteral("saleid"), &bills, 1, styleId), PrintOutcome::Refused);
    EXPECT_TRUE(box.seen);

    // A batch of two: named by the first number and the count.
    const PrintSettings settings = PrintSettings::FromSession();
    const PreparedBatch two =
        PR_PrintSelBills({{72, QStringLiteral("PSK-072")}, {73, QStringLiteral("PSK-073")}}, styleId, settings);
    ASSERT_TRUE(two.leftOut.empty());
    Seen batch;
    // Set before PR_OutputPreparedBills, because that call opens the preview for the batch;
    // preparing the receipts opened none.
    exportInPreview(batch);
    const std::vector<PrintedBill>& prepared = two.prepared;
    EXPECT_EQ(PR_OutputPreparedBills(prepared, &bills, QStringLiteral("saleid"), nullptr, settings), 1);
    // The batch was selected as 72, 73 and prepared in reverse, so 73 comes first and gives the
    // name, followed by the count of 2.
    EXPECT_EQ(batch.caption, QStringLiteral("打印预览 - PSK-073等2张收据"));
    EXPECT_EQ(batch.suggested, QStringLiteral("PSK-073等2张收据.pdf"));
    // The counts on the server are raised by this call with the 1 that the output returned; the
    // list was already raised by the output, which is the one that received it.
    EXPECT_EQ(PR_RecordPrints(prepared, 1), QStringList());
    for (int64_t key : {72, 73}) {
        EXPECT_EQ(PrintQty(bills, key), 1) << key;
        EXPECT_EQ(server->scalar("SELECT printqty FROM ss_sale WHERE saleid=" + std::to_string(key)), "1") << key;
    }
}

}  // namespace
