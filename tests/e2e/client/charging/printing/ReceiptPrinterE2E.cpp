// Receipts printed without the preview to a real print queue (cupsd of the test's
// own with a CUPS-PDF printer): the job arrives, the print is counted in the list
// and on the server, a print that cannot go out says why and counts nothing, and a
// receipt printed once prints no more when the settings allow no reprint.
#include <gtest/gtest.h>

#include <QFile>

#include "client/charging/printing/ReceiptPrinting.h"
#include "client/core/requests/Requests.h"
#include "client/platform/report/preview/ReportPrinting.h"
#include "tests/e2e/client/charging/printing/PrintFixture.h"
#include "tests/support/client/BoxAnswer.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/support/printer/PdfPrinter.h"

using namespace qv;

namespace {

// One print system for the program's tests, stopped when they are done.
class PrinterEnvironment : public ::testing::Environment {
public:
    // googletest calls this after the last test has run, so the print system ends there and not
    // during static destruction, when objects it relies on may already be gone.
    void TearDown() override { printer.reset(); }
    std::unique_ptr<test::PdfPrinter> printer;
};

// googletest takes ownership of the environment, so the pointer must not be deleted here.
// Initialising it at namespace scope registers it before the tests start.
PrinterEnvironment* gPrinterEnv =
    static_cast<PrinterEnvironment*>(::testing::AddGlobalTestEnvironment(new PrinterEnvironment));

// Starts the print system on the first call and hands the same one to later callers. A failed
// start is reported but the object is kept, so a later call does not try again; SetUp then stops
// at its check for an empty queue name.
test::PdfPrinter& Printer() {
    if (!gPrinterEnv->printer) {
        gPrinterEnv->printer = std::make_unique<test::PdfPrinter>();
        const QString e = gPrinterEnv->printer->start();
        EXPECT_TRUE(e.isEmpty()) << e.toStdString();
    }
    return *gPrinterEnv->printer;
}

class ReceiptPrinterE2E : public test::PrintFixture {
protected:
    void SetUp() override {
        ASSERT_FALSE(Printer().queue().isEmpty());
        // The print system is shared by the tests and some of them clear its default printer, so
        // the default is set again before each test. Without this the outcome would depend on the
        // order of the tests.
        ASSERT_EQ(Printer().admin({QStringLiteral("-d"), Printer().queue()}), QString());
        PrintFixture::SetUp();
        // With no test file set, a print goes to the print system instead of into a PDF, which is
        // what these tests need.
        report::SetPrintTestOutput(QString());
        gPrintPreview = false;
        gRepeatPrint = true;
        gSmsSendType = 0;
        gCompanyName = QStringLiteral("测试物业公司");
    }
    void TearDown() override {
        Printer().takeJobs(0, 0);  // nothing of one test is left for the next
        PrintFixture::TearDown();
    }
    // Fills the caller's list with receipts 71, 72 and 73. The print counts in it are a copy from
    // the moment of the read: a later print changes the list handed to it and leaves others as
    // they were. A failed assertion here leaves this helper, not the test that called it.
    void readBills(MemTable& bills) {
        HttpClient http;
        GetPackData(bills, http, 0, QStringLiteral("v_ss_sale a"), QStringLiteral("saleid,billcode,printqty"),
                    QStringLiteral("saleid asc"), 1, QStringLiteral("saleid>=71"));
        ASSERT_EQ(bills.recordCount(), 3);
    }
    // The lookup moves the list's current row to the receipt, and the count is then read from that
    // row.
    static int64_t ListQty(MemTable& bills, int64_t key) {
        EXPECT_TRUE(bills.locate({"saleid"}, {Value{key}}));
        return bills.field("printqty").asInteger();
    }
    // Reads the table itself, past the program's own requests. The count comes back as text, hence
    // comparisons such as "1".
    std::string storedQty(int key) {
        return server->scalar("SELECT printqty FROM ss_sale WHERE saleid=" + std::to_string(key));
    }
    // The style's template names a printer.
    void namePrinter(const QString& printer) {
        std::optional<PrintCfgRow> row;
        ASSERT_TRUE(ReadPrintCfgById(*Clt_DM1->Con_Print, styleId, row));
        // The style's own template file is rewritten in place, so a name set here stays for later
        // prints of the same test until it is set or cleared again.
        const QString path = *TemplatePath(row->printFile);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        // The sample names none; an empty name takes the attribute out again.
        const int at = bytes.indexOf(" printer=\"");
        // The searched text is 10 characters long, so the search for the closing quote starts at
        // the name itself. With the attribute at 7 and the name "ab", the closing quote is at 19
        // and 19 - 7 + 1 = 13 bytes go: the leading space, the attribute and both quotes.
        if (at >= 0) bytes.remove(at, bytes.indexOf('"', at + 10) - at + 1);
        // Escaping keeps a quote or an ampersand in the name from breaking the XML, and lets the
        // search above find the true closing quote the next time.
        if (!printer.isEmpty())
            bytes.replace("<report ", "<report printer=\"" + printer.toHtmlEscaped().toUtf8() + "\" ");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is flushed and closed when it goes out of scope, so the new template is on disk
        // before the caller prints.
        f.write(bytes);
    }
};

TEST_F(ReceiptPrinterE2E, APrintWithoutPreviewReachesTheDefaultPrinterAndIsCountedInTheListAndOnTheServer) {
    MemTable bills;
    readBills(bills);
    EXPECT_EQ(PR_PrintBill(0, 71, QString(), QStringLiteral("saleid"), &bills, 1, styleId), PrintOutcome::Printed);
    // Taking the jobs also removes them, so each later check in this test counts just the print
    // made right before it.
    const QStringList jobs = Printer().takeJobs(1);
    ASSERT_EQ(jobs.size(), 1) << "the job arrived at the printer";
    EXPECT_EQ(test::PdfPageCount(jobs[0]), 1);
    EXPECT_EQ(ListQty(bills, 71), 1);
    EXPECT_EQ(storedQty(71), "1") << "every workstation sees it printed";
    EXPECT_EQ(storedQty(72), "0");

    // The entry's print after a save has no list: the server counts it still.
    EXPECT_EQ(PR_PrintBill(0, 71, QString(), QString(), nullptr, 0, styleId), PrintOutcome::Printed);
    EXPECT_EQ(Printer().takeJobs(1).size(), 1);
    EXPECT_EQ(storedQty(71), "2");

    // The style preview (bill 0) prints the empty template and counts nothing.
    EXPECT_EQ(PR_PrintBill(0, 0, QString(), QString(), nullptr, 0, styleId), PrintOutcome::Printed);
    EXPECT_EQ(Printer().takeJobs(1).size(), 1);
    // The sum runs over the whole table: two prints of receipt 71 make 2, and the print with key 0
    // adds nothing to any receipt.
    EXPECT_EQ(server->scalar("SELECT sum(printqty) FROM ss_sale"), "2");
}

TEST_F(ReceiptPrinterE2E, APrintThatCannotGoOutSaysWhyAndCountsNothing) {
    MemTable bills;
    readBills(bills);
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
    } cases[] = {
        {"a printer that is not there", [&] { namePrinter(QStringLiteral("楼下的打印机")); },
         QStringLiteral("打印失败！找不到打印机“楼下的打印机”")},
        {"no default printer",
         [&] {
             // Takes out the name the first case wrote. Left in, it would make this case fail over
             // the missing printer and not over the missing default.
             namePrinter(QString());
             ASSERT_EQ(Printer().clearDefault(), QString());
         },
         QStringLiteral("打印失败！没有设置默认打印机，请在系统的打印机设置中指定一台。")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.arrange();
        // A new answer for each case, so that the text and the seen flag of the first failure
        // cannot satisfy the second.
        BoxAnswer box;
        box.expect();
        EXPECT_EQ(PR_PrintBill(0, 71, QString(), QStringLiteral("saleid"), &bills, 1, styleId), PrintOutcome::Failed);
        EXPECT_TRUE(box.seen);
        EXPECT_EQ(box.text, k.message);
        EXPECT_EQ(ListQty(bills, 71), 0);
        EXPECT_EQ(storedQty(71), "0");
    }
    // Looked at once after both cases: neither failed print left a job in the queue.
    EXPECT_TRUE(Printer().takeJobs(0, 2000).isEmpty());
}

TEST_F(ReceiptPrinterE2E, ATemplateThatNamesAPrinterPrintsThere) {
    // With no default printer, the name in the template is the one way to the queue, so a job that
    // arrives shows that the name was used.
    ASSERT_EQ(Printer().clearDefault(), QString());
    namePrinter(Printer().queue());
    EXPECT_EQ(PR_PrintBill(0, 72, QString(), QString(), nullptr, 0, styleId), PrintOutcome::Printed);
    EXPECT_EQ(Printer().takeJobs(1).size(), 1);
    EXPECT_EQ(storedQty(72), "1");
}

TEST_F(ReceiptPrinterE2E, ABatchGoesOutAsOneJobAndCountsEachReceiptOnce) {
    MemTable bills;
    readBills(bills);
    const PrintSettings settings = PrintSettings::FromSession();
    const PreparedBatch batch =
        PR_PrintSelBills({{71, QStringLiteral("PSK-071")}, {73, QStringLiteral("PSK-073")}}, styleId, settings);
    EXPECT_TRUE(batch.leftOut.empty());
    EXPECT_EQ(ListQty(bills, 71), 0) << "prepared is not printed";
    EXPECT_EQ(storedQty(71), "0");
    const std::vector<PrintedBill>& prepared = batch.prepared;
    ASSERT_EQ(prepared.size(), 2u);
    EXPECT_EQ(prepared[0].key, 73) << "the last selected first";
    // The result is 1 for the whole batch although it holds two receipts. This call has the list
    // and raises its counts; the server's counts wait for PR_RecordPrints, which gets no list.
    EXPECT_EQ(PR_OutputPreparedBills(prepared, &bills, QStringLiteral("saleid"), nullptr, settings), 1);
    const QStringList jobs = Printer().takeJobs(1);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(test::PdfPageCount(jobs[0]), 2);
    EXPECT_EQ(storedQty(71), "0") << "the job records the prints";
    EXPECT_EQ(PR_RecordPrints(prepared, 1), QStringList());
    for (int key : {71, 73}) {
        EXPECT_EQ(ListQty(bills, key), 1) << key;
        EXPECT_EQ(storedQty(key), "1") << key;
    }
    EXPECT_EQ(storedQty(72), "0");
}

TEST_F(ReceiptPrinterE2E, WithoutReprintsAReceiptPrintedOnceIsRefusedByItsStoredCount) {
    gRepeatPrint = false;
    // Another workstation's list, read before the print: it still shows 0.
    MemTable bills, other;
    readBills(bills);
    readBills(other);
    EXPECT_EQ(PR_PrintBill(0, 71, QString(), QStringLiteral("saleid"), &bills, 1, styleId), PrintOutcome::Printed);
    ASSERT_EQ(Printer().takeJobs(1).size(), 1);
    // Makes sure the second list is stale before it is used. A refusal below then has to come from
    // the count on the server.
    ASSERT_EQ(ListQty(other, 71), 0);
    BoxAnswer box;
    box.expect();
    EXPECT_EQ(PR_PrintBill(0, 71, QString(), QStringLiteral("saleid"), &other, 1, styleId), PrintOutcome::Refused);
    EXPECT_TRUE(box.seen);
    EXPECT_EQ(box.text, QStringLiteral("收据【PSK-071】已打印过 1 次，系统设置不允许重复打印！"));
    EXPECT_EQ(storedQty(71), "1");
    EXPECT_EQ(ListQty(other, 71), 0);

    // A batch leaves it out and prints the others.
    const PrintSettings settings = PrintSettings::FromSession();
    const PreparedBatch batch =
        PR_PrintSelBills({{71, QStringLiteral("PSK-071")}, {73, QStringLiteral("PSK-073")}}, styleId, settings);
    ASSERT_EQ(batch.leftOut.size(), 1u);
    EXPECT_EQ(batch.leftOut[0].key, 71);
    EXPECT_EQ(batch.leftOut[0].reason, QStringLiteral("收据【PSK-071】已打印过 1 次，系统设置不允许重复打印！"));
    const std::vector<PrintedBill>& prepared = batch.prepared;
    // Receipt 71 is dropped while preparing, so it takes no page in the job: one receipt prepared,
    // one page printed.
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared[0].key, 73);
    EXPECT_EQ(PR_OutputPreparedBills(prepared, &other, QStringLiteral("saleid"), nullptr, settings), 1);
    EXPECT_EQ(PR_RecordPrints(prepared, 1), QStringList());
    const QStringList jobs = Printer().takeJobs(1);
    ASSERT_EQ(jobs.size(), 1);
    EXPECT_EQ(test::PdfPageCount(jobs[0]), 1);
    EXPECT_EQ(storedQty(73), "1");
    EXPECT_EQ(storedQty(71), "1");

    // Allowed again, it prints.
    gRepeatPrint = true;
    EXPECT_EQ(PR_PrintBill(0, 71, QString(), QStringLiteral("saleid"), &other, 1, styleId), PrintOutcome::Printed);
    EXPECT_EQ(Printer().takeJobs(1).size(), 1);
    EXPECT_EQ(storedQty(71), "2");
}

TEST_F(ReceiptPrinterE2E, ThePrintRecordRefusesBadKeysAndReceiptsThatAreGone) {
    HttpClient http;
    // Zero, a negative number, a number with text behind it, an empty key, and a well-formed key
    // that no receipt has. The request is posted directly, so the server's own check is what is
    // tested.
    for (const char* key : {"0", "-3", "71 or 1=1", "", "99"}) {
        RequestBody body = RequestBody::Envelope();
        body.add("tbid", key);
        const auto reply = PostRequest(http, MethodPath(method::kPrintDone), body);
        ASSERT_TRUE(reply) << key;
        // The request itself succeeds and the refusal travels in "msg". A reply without that field
        // turns into an empty text here and fails as well.
        EXPECT_FALSE(ResultText(*reply, "msg").value_or(QString()).isEmpty()) << key;
    }
    EXPECT_EQ(server->scalar("SELECT sum(printqty) FROM ss_sale"), "0");
    RequestBody body = RequestBody::Envelope();
    body.add("tbid", "72");
    const auto reply = PostRequest(http, MethodPath(method::kPrintDone), body);
    ASSERT_TRUE(reply);
    // Success needs the field to be present and empty; a reply without it would not be equal.
    EXPECT_EQ(ResultText(*reply, "msg"), QString());
    // The reply carries the count after this print: 0 before, 1 now.
    EXPECT_EQ(ResultText(*reply, "printqty"), QStringLiteral("1"));
}

}  // namespace
