// 批量导入收据 against the real server: a LibreOffice-made sheet of receipts chosen in the
// wizard, mapped by its column names and imported. Saved receipts carry the header found by
// name and lines computed exactly as the receipt entry computes them; every other receipt is
// listed with its number and reason, logged, and leaves nothing stored.
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>

#include "client/core/jobs/Closures.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/import/wizard/Clt_InputData1.h"
#include "client/receipts/logic/LineComputation.h"
#include "client/receipts/logic/ReceiptFields.h"
#include "client/receipts/logic/TierSource.h"
#include "common/MemTable.h"
#include "common/TextForms.h"
#include "common/money/Amounts.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"
#include "tests/support/client/SofficeCsv.h"
#include "tests/support/client/OpenAnswer.h"
#include "tests/support/client/WindowWaits.h"
#include "tests/e2e/client/import/wizard/WizardE2E.h"
#include "tests/support/e2e/RealServer.h"

using namespace qv;
using namespace qv::test;

namespace {

// Runs the wizard's receipt import against a real server and checks the rows it stores with SQL.
// SetUp seeds owners, staff, tiers and charge items under fixed ids; the sheets name them by code
// or name, and the checks expect the ids. import() takes one wizard through its pages until the
// expected number of result lines has appeared, and the tests then compare the two result lists,
// the error log and the tables. expectTotals checks a saved header, and expectEntryAmounts
// computes the saved lines a second time. The g... settings are shared by the whole process, so a
// test sets them before it calls import().
class ReceiptImportE2E : public WizardE2E {
protected:
    void SetUp() override {
        WizardE2E::SetUp();
        // A failed ASSERT leaves only the function it stands in, so a failure or skip in the base
        // SetUp has to be looked for here before server and programDir are used.
        if (HasFatalFailure() || IsSkipped()) return;
        for (const char* db : {"cltconcfg.mdb", "cltgridcfg.mdb", "cltprintcfg.mdb"}) {
            const QString to = programDir.filePath(QString::fromLatin1(db));
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_BIN_DIR "/") + QString::fromLatin1(db), to));
            // QFile::copy carries the source's permissions over, so a read-only original would
            // otherwise give a read-only copy.
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
        }
        // The data module is made anew once the three files are in place. Deleting a null pointer
        // does nothing, so this works whether or not the base class left a module behind.
        delete Clt_DM1;
        Clt_DM1 = nullptr;
        QString error;
        ASSERT_TRUE(CreateDataModule(&error)) << error.toStdString();
        gLowerToUpper = true;
        gAllowNegativeAmount = false;
        gSmsSendType = 0;
        gSmsDefaultTemplet = 0;
        gSmsTemplet1 = QStringLiteral("尊敬的<业主姓名>，您已缴费。");
        gAmountDecimals = 2;
        // This gives the end date the first test expects: three months from 2026-01-01 reach
        // 2026-04-01, and one day less is 2026-03-31.
        gEndDateOffsetDays = -1;
        // Step 51 holds the tiers 0–10, 10–20 and 20–99999 used by item 73, and formula 92 (area ×
        // price) belongs to item 74. The doubled quote in '收款''乙' is SQL for a single quote inside
        // the name. The last row takes the number SK-EXIST, so a sheet that brings the same number
        // must be refused.
        for (const char* sql : {
                 "INSERT INTO aa_department(departmentid, name, useflag) VALUES (41, '导入东区', 0)",
                 "INSERT INTO aa_staff(staffid, name, tablecode, useflag, loginflag_p, sk_flag) VALUES "
                 "(81, '开单甲', 'K81', 0, 1, 0), (82, '收款''乙', 'K82', 0, 0, 1)",
                 "INSERT INTO aa_house(houseid, name, tablecode, linkman, phone, marea, floors, useflag) VALUES "
                 "(61, '业主一', 'R-101', '业主一', '13800000001', 88.5, 6, 0), "
                 "(62, '业主二', 'R-102', '业主二', '13800000002', 120, 3, 0)",
                 "INSERT INTO aa_calcformula(calcformulaid, name, useflag) VALUES (91, '阶梯金额', 0), (92, '面积*单价', 0)",
                 "INSERT INTO aa_step(stepid, name, useflag) VALUES (51, '导入水价', 0)",
                 "INSERT INTO aa_stepitem(stepid, startqty, endqty, price, useflag) VALUES (51, 0, 10, 1.5, 0), "
                 "(51, 10, 20, 2.5, 0), (51, 20, 99999, 4, 0)",
                 "INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag, calcformulaid, "
                 "stepid, gtflag, gtrate, dfrate, useflag) VALUES "
                 "(71, '导入物业费', 'I-WY', 2, 0, 1, NULL, NULL, 0, 1, 1, 0), "
                 "(72, '导入水费', 'I-SF', 3, 1, 4, NULL, NULL, 0, 1, 2, 0), "
                 "(73, '导入阶梯水费', 'I-JT', 0, 2, 9, 91, 51, 0, 1, 1, 0), "
                 "(74, '导入面积费', 'I-MJ', 0, 2, 9, 92, NULL, 0, 1, 1, 0), "
                 "(75, '导入公摊电费', 'I-GT', 0, 5, 9, NULL, NULL, 1, 0.5, 1, 0), "
                 "(76, '导入杂费', 'I-TK', 0, 2, 9, NULL, NULL, 0, 1, 1, 0)",
                 "INSERT INTO ss_sale(billcode, billdate, billsource, billtype, opid, houseid, billstate, printqty, "
                 "dj_smsqty) VALUES ('SK-EXIST', '2026-01-05', 0, 0, 1, 61, 0, 0, 0)"}) {
            ASSERT_EQ(server->exec(sql), "") << sql;
        }
    }
    void TearDown() override {
        // The module goes before the base class tears down its part, and the pointer is nulled so
        // that nothing later finds a deleted object.
        delete Clt_DM1;
        Clt_DM1 = nullptr;
        gLowerToUpper = false;
        gSmsSendType = 0;
        WizardE2E::TearDown();
    }
    // The wizard for receipts through its three pages with the sheet as mapped by its names.
    void import(TFrm_Clt_InputData1& w, const QString& book, int results, const QString& shots = QString()) {
        // Kind 3 is the receipt import, which the first test confirms by the window title; it is
        // set before the window is shown.
        w.ImportKind = 3;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        Choose(w, book);
        NextToMapping(w);
        ASSERT_EQ(w.PageControl1->currentIndex(), 1);
        if (!shots.isEmpty()) {
            SaveShot(&w, shots + "_page2");
            // Tall enough to show all 26 rows at once.
            const QSize was = w.size();
            w.resize(was.width(), 26 * w.ValueListEditor1->rowHeight(0) + 260);
            // The new size takes effect only when events are handled, so this has to come before
            // the picture is taken.
            QApplication::processEvents();
            SaveShot(&w, shots + "_page2_all_rows");
            w.resize(was);
        }
        // -1 means that no mandatory column is left without a sheet column.
        ASSERT_EQ(import::FirstMissingMandatory(w.CurrentMapping()), -1) << "the sheet names every mandatory column";
        QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
        ASSERT_EQ(w.PageControl1->currentIndex(), 2);
        // Successes and failures count together because each receipt gives one line in one of the
        // two lists: the first test waits for 9, which come as 4 + 5. Waiting for the end of the
        // run as well keeps the lists from being read too early.
        ASSERT_TRUE(WaitFor([&] { return RunEnded(w) && Lines(w.ListView3).size() + Lines(w.ListView2).size() == results; },
                            120000));
        if (!shots.isEmpty()) SaveShot(&w, shots + "_page3");
    }
    QStringList errorLog() {
        QStringList out;
        // The text after "msg：" is kept; the mark is 4 characters long, its full-width colon
        // counting as one. What remains can be compared with the failure list directly.
        for (const QString& line : errorLogLines()) out << line.mid(line.indexOf("msg：") + 4);
        return out;
    }
    std::string scalar(const std::string& sql) { return server->scalar(sql); }
    // Not a number: NaN, which no expected figure equals.
    double number(const std::string& sql) { return ParseFloat(scalar(sql)).value_or(std::nan("")); }
    std::vector<int> newReceipts(int after) {
        std::vector<int> ids;
        // Looks at the 50 ids after the given one, in ascending order, and steps over gaps. A test
        // that saves more receipts than that needs a wider range.
        for (int id = after + 1; id <= after + 50; ++id)
            if (scalar("SELECT count(*) FROM ss_sale WHERE saleid = " + std::to_string(id)) == "1") ids.push_back(id);
        return ids;
    }

    // The stored lines of a receipt computed again by the receipt entry's computation, with the
    // owner's area and floors as the entry's boxes would show them: every amount must come out the same.
    void expectEntryAmounts(int saleId) {
        MemTable lines;
        HttpClient http;
        GetPackData(lines, http, 0, "v_ss_saledetail a", "*", "saledetailid asc", 1,
                    "saleid=" + QString::number(saleId));
        ASSERT_TRUE(lines.isOpen());
        ASSERT_GT(lines.recordCount(), 0);
        const std::string house = "(SELECT houseid FROM ss_sale WHERE saleid = " + std::to_string(saleId) + ")";
        LineInputs in;
        in.areaText = QString::fromStdString(FormatGeneral(number("SELECT marea FROM aa_house WHERE houseid = " + house)));
        in.floorText = QString::number(static_cast<int>(number("SELECT floors FROM aa_house WHERE houseid = " + house)));
        in.amountDecimals = gAmountDecimals;
        in.endDateOffsetDays = gEndDateOffsetDays;
        in.amountUnit = gAmountUnit;
        ServerTierSource tiers(*Clt_DM1);
        // The fields are unlocked because the loop clears and recomputes amounts in the fetched
        // table.
        SetFieldsReadOnly(lines, false);
        // Called while the table still holds the stored amounts, before the loop clears the first
        // one.
        RememberLoadedAmounts(lines);
        for (int r = 0; r < lines.recordCount(); ++r) {
            lines.moveTo(r);
            const double stored = RowNumber(lines, ReceiptLine::amt);
            lines.edit();
            // The stored amount was read just above and is now cleared, so the comparison cannot
            // pass merely because the old value stayed in place.
            lines.field(ReceiptLine::amt).setNull();
            ComputeReceiptLine(lines, in, tiers);
            EXPECT_EQ(RowNumber(lines, ReceiptLine::amt), stored) << "line " << r + 1 << " of receipt " << saleId;
            for (size_t p = 0; p < kDigitColumns.size(); ++p) {
                // scalar() gives the word NULL for an empty column while the row's text is empty,
                // so the two are brought to the same form before they are compared.
                const std::string kept = scalar("SELECT " + std::string(kDigitColumns[p]) +
                                                " FROM ss_saledetail WHERE saledetailid = " +
                                                std::to_string(RowInt(lines, ReceiptLine::saledetailid)));
                EXPECT_EQ(RowText(lines, kDigitColumns[p]).toStdString(), kept == "NULL" ? std::string() : kept)
                    << kDigitColumns[p];
            }
            // Drops the recomputed values, so the table stays as it was fetched.
            lines.cancel();
        }
    }
    // The header's amounts, capital words and digit columns of a receipt summing to total.
    void expectTotals(int saleId, double total) {
        const std::string id = std::to_string(saleId);
        // The four amounts are compared exactly as doubles, which suits the whole totals used
        // here: 186, 245, 0 and 2.
        for (const char* amount : {"xm_amt", "t_amt", "ys_amt", "ss_amt"})
            EXPECT_EQ(number(std::string("SELECT ") + amount + " FROM ss_sale WHERE saleid = " + id), total) << amount;
        EXPECT_EQ(scalar("SELECT cnamt FROM ss_sale WHERE saleid = " + id), AmountInWords(total));
        // A digit position that is not used is an empty text here and NULL in the table, hence the
        // conversion in the loop.
        const auto digits = DigitColumnTexts(total, gAmountUnit);
        for (size_t p = 0; p < kDigitColumns.size(); ++p) {
            const std::string stored = scalar("SELECT " + std::string(kDigitColumns[p]) + " FROM ss_sale WHERE saleid = " + id);
            EXPECT_EQ(stored == "NULL" ? std::string() : stored, digits[p].toStdString()) << kDigitColumns[p];
        }
    }
};

// Column names as an operator would type them: "门牌号" and "收费编号" without their "*".
const char kReceiptsCsv[] =
    "*明细行数,单据编号,开单日期,开单人,门牌号,联系人,联系电话,收款人,所属小区,收费编号,收费名称,起始日期,起码,止码,数量,单价,说明\n"
    "3,,,开单甲,r-101,O'Neil,13800000001,收款'乙,导入东区,I-WY,名称,2026-01-01,,,3,2,物业\n"
    ",,,,,,,,,I-SF,名称,,100,120,,3,\n"
    ",,,,,,,,,I-JT,名称,,,,25,,\n"
    "2,,2026-12-01,无此人,R-102,王'五,13800000002,王'五,无此小区,I-MJ,名称,,,,1,2,\n"
    ",,,,,,,,,I-GT,名称,,,,1,10,\n"
    "1,,,,R-101,,13800000001,,,I-ZZ,名称,,,,1,1,\n"
    "1,,2021-13-45,,R-101,,13800000001,,,I-WY,名称,,,,1,2,\n"
    "1,,,,R-101,,13800000001,,,I-TK,名称,,,,x,1,\n"
    "1,,,,R-101,,13800000001,,,I-TK,名称,,,,1,-5,\n"
    "1,,,,R-101,,13800000001,,,I-TK,名称,,,,0,5,\n"
    "1,SK-EXIST,,,R-101,,13800000001,,,I-TK,名称,,,,1,1,\n"
    "1,,,,R-101,,13800000001,,,I-TK,名称,,,,1,2,\n";

// Gives the digits at the end of a code as a number: "A-0012" gives 12, and "SK-EXIST" gives -1
// because it ends in letters. A run of digits too long for an int gives 0, as toInt does on
// overflow.
int TrailingNumber(const std::string& code) {
    const auto m = QRegularExpression("(\\d+)$").match(QString::fromStdString(code));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

}  // namespace

TEST_F(ReceiptImportE2E, ASheetOfReceiptsIsImportedEachWholeOrListedWithItsReason) {
    gSmsSendType = 1;
    // The seeded SK-EXIST row makes sure there is a maximum; on an empty table the result would be
    // NULL and stoi would throw.
    const int lastSale = std::stoi(scalar("SELECT max(saleid) FROM ss_sale"));
    const std::string linesBefore = scalar("SELECT count(*) FROM ss_saledetail");
    // The first column says how many rows a receipt takes, and the further rows leave the header
    // columns blank. The 12 data rows therefore make 3 + 2 + 7 × 1 lines in 9 receipts. Result
    // messages count receipts and not sheet rows: I-ZZ stands in the sixth data row but is
    // reported as 行(3).
    const QString book = workbook("receipts", kReceiptsCsv);
    TFrm_Clt_InputData1 w;
    import(w, book, 9, "TFrm_Clt_InputData1_receipts");
    EXPECT_EQ(w.windowTitle(), "导入收据资料");
    // The mapping offers 26 columns although the sheet names only 17 of them.
    EXPECT_EQ(w.ValueListEditor1->rowCount(), 26);

    // Receipt 7 has quantity 0 and is saved with a total of 0: only a total below zero is refused.
    EXPECT_EQ(Lines(w.ListView3), (QStringList{"导入成功！行(1)", "导入成功！行(2)", "导入成功！行(7)", "导入成功！行(9)"}));
    const QStringList failures = Lines(w.ListView2);
    ASSERT_EQ(failures.size(), 5);
    EXPECT_EQ(failures[0], "导入失败！行(3)收费编号不存在：I-ZZ");
    EXPECT_EQ(failures[1], "导入失败！行(4)【开单日期】格式错误：2021-13-45");
    EXPECT_EQ(failures[2], "导入失败！行(5)【数量】格式错误：x");
    // 1 × -5 gives -5, which is refused because SetUp turns gAllowNegativeAmount off.
    EXPECT_EQ(failures[3], "导入失败！行(6)总金额不能为负数！");
    EXPECT_TRUE(failures[4].startsWith("导入失败！行(8)") && failures[4].contains("SK-EXIST")) << failures[4].toStdString();
    // The log must hold the same texts in the same order as the list on the page.
    EXPECT_EQ(errorLog(), failures);

    // Four receipts stored with 3 + 2 + 1 + 1 lines; the refused ones left nothing behind.
    const std::vector<int> ids = newReceipts(lastSale);
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(std::stoi(scalar("SELECT count(*) FROM ss_saledetail")), std::stoi(linesBefore) + 7);
    EXPECT_EQ(scalar("SELECT count(*) FROM ss_sale WHERE billcode = 'SK-EXIST'"), "1");
    // Looks for lines whose receipt does not exist, which a save broken off halfway would leave.
    EXPECT_EQ(scalar("SELECT count(*) FROM ss_saledetail WHERE saleid NOT IN (SELECT saleid FROM ss_sale)"), "0");
    // The receipts refused on the way used up no number.
    EXPECT_EQ(TrailingNumber(scalar("SELECT billcode FROM ss_sale WHERE saleid = " + std::to_string(ids[3]))),
              TrailingNumber(scalar("SELECT billcode FROM ss_sale WHERE saleid = " + std::to_string(ids[2]))) + 1);

    // Receipt 1: the house typed in lower case, 开单人, 收款人 (a name with a quote) and 所属小区 found.
    const std::string r1 = std::to_string(ids[0]);
    // In SQL, joining with || gives NULL as soon as one part is NULL, so a single reference that
    // was not found fails the whole comparison. The blank 开单日期 is stored as today's date.
    EXPECT_EQ(scalar("SELECT houseid || '|' || opid || '|' || skrid || '|' || departmentid || '|' || linkman || '|' || "
                     "phone || '|' || billdate || '|' || billsource || '|' || billtype FROM ss_sale WHERE saleid = " + r1),
              "61|81|82|41|O'Neil|13800000001|" + QDate::currentDate().toString("yyyy-MM-dd").toStdString() + "|0|0");
    // 3 months of 2.00; (120 − 100) × 2 at 3.00; 25 over the tiers 10 × 1.5 + 10 × 2.5 + 5 × 4.
    EXPECT_EQ(scalar("SELECT group_concat(chargeitemid || ':' || amt || ':' || coalesce(enddate, '') || ':' || qty, ' ') "
                     "FROM (SELECT * FROM ss_saledetail WHERE saleid = " + r1 + " ORDER BY saledetailid)"),
              "71:6.0:2026-03-31:3.0 72:120.0::40.0 73:60.0::25.0");
    // 6 + 120 + 60.
    expectTotals(ids[0], 186);
    expectEntryAmounts(ids[0]);

    // Receipt 2: names not found give the operator or nothing; the quote in a name travels as it is.
    const std::string r2 = std::to_string(ids[1]);
    // A 所属小区 that is not found is stored as NULL, and coalesce turns it into a word so that the
    // other columns can still be compared.
    EXPECT_EQ(scalar("SELECT houseid || '|' || opid || '|' || skrid || '|' || coalesce(departmentid, 'none') || '|' || "
                     "linkman || '|' || billdate FROM ss_sale WHERE saleid = " + r2),
              "62|" + std::to_string(gOperatorId) + "|" + std::to_string(gOperatorId) + "|none|王'五|2026-12-01");
    // 面积 120 × 2; the apportioned line starts at its base amount with its rate 0.5 applied once.
    EXPECT_EQ(scalar("SELECT group_concat(chargeitemid || ':' || amt, ' ') FROM (SELECT * FROM ss_saledetail WHERE "
                     "saleid = " + r2 + " ORDER BY saledetailid)"),
              "74:240.0 75:5.0");
    expectTotals(ids[1], 245);
    expectEntryAmounts(ids[1]);
    // ids holds saved receipts only, so index 2 is receipt 7 (0 × 5) and index 3 is receipt 9 (1 ×
    // 2).
    expectTotals(ids[2], 0);
    expectTotals(ids[3], 2);

    // One message queued after each saved receipt.
    for (int id : ids)
        EXPECT_EQ(scalar("SELECT count(*) FROM sm_sms WHERE referbilltype = 1 AND referbillid = " + std::to_string(id)), "1")
            << id;
    // The loop looks at saved receipts only; the overall count shows that the five refused ones
    // queued nothing.
    EXPECT_EQ(scalar("SELECT count(*) FROM sm_sms"), "4");
}

TEST_F(ReceiptImportE2E, MessagesAreQueuedOnlyWhenTheSettingSaysAfterSaving) {
    // There is no 单据编号 column, so the same book can be imported three times without repeating a
    // number.
    const QString book = workbook("two", "明细行数,门牌号,联系电话,收费编号,收费名称,数量,单价\n"
                                         "1,R-101,13800000001,I-TK,杂费,1,3\n"
                                         "1,R-102,13800000002,I-TK,杂费,2,3\n");
    for (int type : {0, 2, 1}) {
        SCOPED_TRACE(type);
        gSmsSendType = type;
        // Both starting figures are read anew in each round, because the receipts and messages of
        // earlier rounds stay in the tables.
        const int lastSale = std::stoi(scalar("SELECT max(saleid) FROM ss_sale"));
        const int queued = std::stoi(scalar("SELECT count(*) FROM sm_sms"));
        TFrm_Clt_InputData1 w;
        import(w, book, 2);
        EXPECT_EQ(Lines(w.ListView3), (QStringList{"导入成功！行(1)", "导入成功！行(2)"})) << Lines(w.ListView2).join(" ").toStdString();
        EXPECT_EQ(newReceipts(lastSale).size(), 2u);
        // Only setting 1 queues messages on saving, one for each of the two receipts; 0 and 2 must
        // leave the count unchanged.
        EXPECT_EQ(std::stoi(scalar("SELECT count(*) FROM sm_sms")) - queued, type == 1 ? 2 : 0);
        EXPECT_EQ(scalar("SELECT count(*) FROM sm_sms WHERE referbilltype <> 1"), "0");
    }
}
