/*
 * Checks how a sheet's columns are matched to the captions of an import kind, how each data row
 * becomes one request, and how the answers become result lines, log entries and progress.
 * BuildMapping pairs captions with columns, and RunDataImport takes the sheet through that mapping
 * and talks to its surroundings through RunHooks alone. Recorder supplies those hooks: a test sets
 * its answer, runs the import and then compares what was collected. The cell tests call the
 * refusal of imprecise numbers directly, without a run.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "client/core/session/Globals.h"
#include "client/import/logic/ImportCells.h"
#include "client/import/logic/ImportKinds.h"
#include "client/import/logic/ImportRun.h"

using namespace qv;
using namespace qv::import;
using qv::sheet::Cell;

namespace {

// A heading and three data rows, each with its own difficulty: text with spaces round it, a row
// without cells, and a row shorter than the heading with a date where a number is usual. The
// fourth heading is blank on purpose.
sheet::Sheet OwnerSheet() {
    sheet::Sheet s;
    s.rows.push_back({Cell::Str("门牌号"), Cell::Str("*业主姓名"), Cell::Str("面积"), Cell::Blank(), Cell::Str("备注")});
    s.rows.push_back({Cell::Str(" A-1 "), Cell::Str("张三"), Cell::Num(88.5), Cell::Str("x"), Cell::Blank()});
    // The empty row sits between filled ones, so a run that skipped it would give the next row the
    // wrong sheet number.
    s.rows.push_back({});
    s.rows.push_back({Cell::Str("A-3"), Cell::Str("王五"), Cell::Day(DateTime::fromParts(2024, 3, 5))});
    return s;
}

// Must stay in step with the heading of OwnerSheet by position; the blank fourth heading goes by
// its column number, F4.
QStringList Columns() { return {"门牌号", "*业主姓名", "面积", "F4", "备注"}; }

// Collects what a run hands to its hooks. The lambdas keep a pointer to this object, so it must
// outlive the hooks and stay where it is, and answer must be set before a row is posted, because
// calling an empty std::function throws.
struct Recorder {
    std::vector<std::string> bodies;
    std::vector<std::pair<bool, QString>> lines;
    QStringList logged;
    std::vector<std::pair<int, int>> progress;
    std::vector<std::pair<int, int>> batches;  // lines, rows of each batch handed over
    std::function<PostOutcome(const RequestBody&)> answer;

    RunHooks hooks() {
        RunHooks h;
        // The body is kept before answer runs, so a request whose answer throws is recorded as
        // well.
        h.post = [this](const RequestBody& b) {
            bodies.push_back(b.text());
            return answer(b);
        };
        h.progress = [this](int step, int count) { progress.push_back({step, count}); };
        // Lines are joined across batches to check their order, while the size of each batch is
        // kept apart to check how they were split.
        h.addBatch = [this](const RunBatch& b) {
            lines.insert(lines.end(), b.lines.begin(), b.lines.end());
            batches.push_back({static_cast<int>(b.lines.size()), b.rows});
        };
        h.logFailure = [this](const QString& line) { logged << line; };
        return h;
    }
};

// A request that reached the server: the true says nothing about whether the row was accepted,
// which is read from the msg in the body.
PostOutcome Reply(const std::string& body) { return {true, body, {}}; }

}  // namespace

TEST(ImportKinds, CaptionsAndPreselection) {
    EXPECT_EQ(MappingCaptions(kOwnersKind).size(), 23);
    EXPECT_EQ(MappingCaptions(kChargeItemsKind).size(), 12);
    EXPECT_EQ(MappingCaptions(kReceiptsKind).size(), 26);
    EXPECT_EQ(MappingCaptions(kReceiptsKind).first(), "*明细行数");
    EXPECT_TRUE(MappingCaptions(2).isEmpty());
    // The mapping has one entry for each caption in caption order, so the indexes below are
    // caption positions, while the list given here is in sheet order.
    const Mapping m = BuildMapping(kOwnersKind, {"业主姓名", "*门牌号", "门牌号", "面积 ", "*备注"});
    // A column named with or without the "*" of a mandatory caption matches; the first match wins.
    EXPECT_EQ(m[0].column, "*门牌号");
    EXPECT_EQ(m[1].column, "业主姓名");
    EXPECT_EQ(m[19].column, "");  // "面积 " is another name
    EXPECT_EQ(m[22].column, "");  // "*备注" does not match an optional "备注"
    EXPECT_EQ(FirstMissingMandatory(m), -1);
    // The result is the index of the first mandatory caption without a column, or -1 when each has
    // one. Clearing entry 1 therefore gives 1.
    Mapping missing = m;
    missing[1].column.clear();
    EXPECT_EQ(FirstMissingMandatory(missing), 1);
    EXPECT_EQ(FirstMissingMandatory(BuildMapping(kChargeItemsKind, {"名称"})), 0);
}

TEST(ImportRun, GoldenBodyOfAnOwnerRow) {
    // The request takes its accountid and opid from these globals, so they are set to values that
    // can be recognised in the expected text.
    gAccountId = 3;
    gOperatorId = 7;
    // The request names the captions and not the sheet's columns: the column "门牌号" is sent as
    // "*门牌号". The unmapped F4 is left out although row 2 has an "x" in it.
    const Mapping m = BuildMapping(kOwnersKind, Columns());
    // rows[1] is sheet row 2, as the heading is row 1. Its " A-1 " is expected without the spaces
    // and the number 88.5 as text.
    const auto s = OwnerSheet();
    // Mapped: 门牌号, 业主姓名, 面积, 备注 (an empty cell); every other caption is left out.
    EXPECT_EQ(BuildImportRowRequest(kOwnersKind, 2, m, Columns(), s.rows[1]).text(),
              "{\"loginflag\":\"0\",\"accountid\":\"3\",\"opid\":\"7\",\"inflag\":\"0\",\"fldcnt\":\"4\","
              "\"rowindex\":\"2\",\"inputfld\":[\"*门牌号\",\"*业主姓名\",\"面积\",\"备注\"],"
              "\"inputdata\":[\"A-1\",\"张三\",\"88.5\",\"\"]}");
    // fldcnt counts the mapped captions and not the filled cells, so the row without cells still
    // sends four fields, each with an empty value.
    EXPECT_EQ(BuildImportRowRequest(kOwnersKind, 3, m, Columns(), s.rows[2]).text(),
              "{\"loginflag\":\"0\",\"accountid\":\"3\",\"opid\":\"7\",\"inflag\":\"0\",\"fldcnt\":\"4\","
              "\"rowindex\":\"3\",\"inputfld\":[\"*门牌号\",\"*业主姓名\",\"面积\",\"备注\"],"
              "\"inputdata\":[\"\",\"\",\"\",\"\"]}");
}

TEST(ImportRun, EveryRowIsListedWithItsSheetRowAndFailuresAreLoggedInOrder) {
    Recorder rec;
    int calls = 0;
    rec.answer = [&](const RequestBody&) -> PostOutcome {
        // One answer for each kind of outcome: an empty msg is a success, a filled msg is the
        // server's refusal, and a body that is not JSON is a failure without a reason, so its line
        // ends after the row number.
        switch (calls++) {
        case 0: return Reply("{\"result\":[{\"msg\":\"\"}]}");
        case 1: return Reply("{\"result\":[{\"msg\":\"【*门牌号】不能为空！\"}]}");
        default: return Reply("<html>bad gateway</html>");
        }
    };
    RunDataImport(kOwnersKind, OwnerSheet(), BuildMapping(kOwnersKind, Columns()), rec.hooks());
    ASSERT_EQ(rec.bodies.size(), 3u);
    const std::vector<std::pair<bool, QString>> lines = {
        {false, "导入成功！行(2)"}, {true, "导入失败！行(3)【*门牌号】不能为空！"}, {true, "导入失败！行(4)"}};
    EXPECT_EQ(rec.lines, lines);
    EXPECT_EQ(rec.logged, (QStringList{"导入失败！行(3)【*门牌号】不能为空！", "导入失败！行(4)"}));
    // Step 0 announces the three data rows at the start and step 2 closes the run; the rows in
    // between give no progress call of their own.
    EXPECT_EQ(rec.progress, (std::vector<std::pair<int, int>>{{0, 3}, {2, 0}}));
    // A short run is handed over at its end, in one batch.
    EXPECT_EQ(rec.batches, (std::vector<std::pair<int, int>>{{3, 3}}));
    // The last row has three cells, so the mapped 备注 lies beyond its end and is sent empty. The
    // date goes out as year, month and day.
    EXPECT_NE(rec.bodies[2].find("\"inputdata\":[\"A-3\",\"王五\",\"2024-03-05\",\"\"]"), std::string::npos)
        << rec.bodies[2];
}

TEST(ImportRun, AHeadingOnlySheetSendsNothingAndTransportErrorsAreNamed) {
    Recorder rec;
    rec.answer = [](const RequestBody&) { return PostOutcome{false, {}, "连接服务器失败：Connection refused"}; };
    sheet::Sheet heading;
    heading.rows.push_back(OwnerSheet().rows[0]);
    // Without data rows the start and the end are still reported, with a count of 0.
    RunDataImport(kOwnersKind, heading, BuildMapping(kOwnersKind, Columns()), rec.hooks());
    EXPECT_TRUE(rec.bodies.empty());
    EXPECT_TRUE(rec.lines.empty());
    EXPECT_EQ(rec.progress, (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}}));

    // The recorder is used again; the first run added no lines, so lines[0] belongs to this one.
    // Three lines are expected because a failed connection fails its row and does not stop the
    // run.
    RunDataImport(kOwnersKind, OwnerSheet(), BuildMapping(kOwnersKind, Columns()), rec.hooks());
    ASSERT_EQ(rec.lines.size(), 3u);
    EXPECT_EQ(rec.lines[0].second, "导入失败！行(2)连接服务器失败：Connection refused");
}

TEST(ImportRun, AnErrorOutsideTheRowRequestEndsTheRunWithItsRow) {
    Recorder rec;
    int calls = 0;
    rec.answer = [&](const RequestBody&) -> PostOutcome {
        // An exception out of the hook is not the same as a failed outcome: it stops the run at
        // this row, so the third row is not sent and gets no line.
        if (calls++ == 1) throw std::runtime_error("读取工作表失败");
        return Reply("{\"result\":[{\"msg\":\"\"}]}");
    };
    RunDataImport(kOwnersKind, OwnerSheet(), BuildMapping(kOwnersKind, Columns()), rec.hooks());
    const std::vector<std::pair<bool, QString>> lines = {{false, "导入成功！行(2)"},
                                                         {true, "导入中止于行(3)读取工作表失败"}};
    EXPECT_EQ(rec.lines, lines);
    EXPECT_EQ(rec.logged, QStringList{"导入中止于行(3)读取工作表失败"});
    // The closing progress step has to come after an aborted run too.
    EXPECT_EQ(rec.progress.back(), (std::pair<int, int>{2, 0}));
}

TEST(ImportCells, ANumberOfMoreThanFifteenDigitsBoundForATextRefusesItsRowWithTheCellNamed) {
    const QStringList columns{"*门牌号", "身份证号", "面积", "联系电话", "备注"};
    const Mapping m = BuildMapping(kOwnersKind, columns);
    // The cells stand in columns A to E and the check is told sheet row 7, so the second cell is
    // B7. Two rules show in the cases: more than 15 significant digits, as in 0.1 + 0.2 =
    // 0.30000000000000004, and 16 or more digits before the point even if they end in zeros. 面积
    // takes a number, so its long value passes.
    struct Case {
        const char* name;
        sheet::Row row;
        const char* cell;  // "" when the row goes
        const char* caption;
    } cases[] = {
        {"an 18-digit ID number", {Cell::Str("A-1"), Cell::Num(110101199003074513.0)}, "B7", "身份证号"},
        {"the same as a text", {Cell::Str("A-1"), Cell::Str("110101199003074513")}, "", ""},
        {"15 digits are held whole", {Cell::Str("A-1"), Cell::Num(110101199003074.0)}, "", ""},
        // As LibreOffice writes it into .xlsx (1.10101199003075E+017): the zeros are padding.
        {"16 digits or more before the point", {Cell::Str("A-1"), Cell::Num(110101199003075000.0)}, "B7", "身份证号"},
        {"a number's zeros after 15 digits", {Cell::Str("A-1"), Cell::Num(1.1e14)}, "", ""},
        {"a number field may be long", {Cell::Str("A-1"), Cell::Blank(), Cell::Num(1234567890.123456)}, "", ""},
        {"a phone number", {Cell::Str("A-1"), Cell::Blank(), Cell::Blank(), Cell::Num(13800000001234567.0)}, "D7", "联系电话"},
        {"a mandatory code loses its star", {Cell::Num(1234567890123456.0)}, "A7", "门牌号"},
        {"a sum's noise", {Cell::Str("A-1"), Cell::Blank(), Cell::Blank(), Cell::Blank(), Cell::Num(0.1 + 0.2)}, "E7", "备注"},
        {"a date is no number", {Cell::Str("A-1"), Cell::Day(DateTime::fromParts(2024, 1, 1))}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The message names the cell and the caption without its star, and an accepted row gives
        // an empty string.
        const QString expected = *c.cell ? QStringLiteral("单元格%1（%2）是超过15位有效数字的数值，表格程序已改动了它的末几位数字；"
                                                          "请将该列的单元格格式设置为文本，重新输入后再导入")
                                               .arg(QString::fromUtf8(c.cell), QString::fromUtf8(c.caption))
                                         : QString();
        EXPECT_EQ(ImpreciseNumberRefusal(m, columns, c.row, 7), expected);
    }
    // An unmapped column is not looked at; past Z the cell takes two letters.
    QStringList wide;
    // F1 to F27 fill the columns A to Z and AA, so 身份证号, at index 27, falls in AB.
    for (int i = 0; i < 27; ++i) wide << QStringLiteral("F%1").arg(i + 1);
    wide << "身份证号";
    sheet::Row row;
    // Column A holds a number that is too long as well, but F1 matches no caption; if it were
    // looked at, the message would name A2.
    row.set(0, Cell::Num(1234567890123456.0));
    row.set(27, Cell::Num(110101199003074513.0));
    EXPECT_TRUE(ImpreciseNumberRefusal(BuildMapping(kOwnersKind, wide), wide, row, 2).startsWith("单元格AB2（身份证号）"));
    // Doubles of this size lie 16 apart, so the 18 digits typed are held as ...512, and 17 digits
    // are enough to name that value. Zeros at the end do not count: 13800000000 has the three
    // digits 138.
    EXPECT_EQ(SignificantDigits(110101199003074513.0), 17);
    EXPECT_EQ(SignificantDigits(13800000000.0), 3);
}

// The window gets the lines and the rows done in batches, not a step for each row: every
// batchRows rows, whenever batchInterval has passed, and what is left at the end; the lines
// keep their order across batches and the error log gets every failure once.
TEST(ImportRun, ResultsAndProgressReachTheWindowInBatches) {
    sheet::Sheet s;
    s.rows.push_back(OwnerSheet().rows[0]);
    for (int i = 1; i <= 7; ++i) s.rows.push_back({Cell::Str("B-" + std::to_string(i)), Cell::Str("业主")});
    // An interval of an hour cannot pass during the test, so the row limit alone decides: 7 rows
    // by 3 give 3, 3 and 1. An interval of 0 has passed at each row, so each row is a batch.
    struct Case {
        const char* name;
        int rows;
        std::chrono::milliseconds interval;
        std::vector<std::pair<int, int>> batches;
    } cases[] = {
        {"every 3 rows", 3, std::chrono::hours(1), {{3, 3}, {3, 3}, {1, 1}}},
        {"more rows than the sheet's", 500, std::chrono::hours(1), {{7, 7}}},
        {"the interval passed at each row", 500, std::chrono::milliseconds(0),
         {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder rec;
        int calls = 0;
        rec.answer = [&](const RequestBody&) {
            // Calls are counted from 0 and the odd ones are refused, which makes rows 3, 5 and 7
            // fail: three log entries.
            return Reply(calls++ % 2 ? "{\"result\":[{\"msg\":\"门牌号已存在\"}]}" : "{\"result\":[{\"msg\":\"\"}]}");
        };
        RunHooks h = rec.hooks();
        h.batchRows = c.rows;
        h.batchInterval = c.interval;
        RunDataImport(kOwnersKind, s, BuildMapping(kOwnersKind, Columns()), h);
        EXPECT_EQ(rec.batches, c.batches);
        ASSERT_EQ(rec.lines.size(), 7u);
        // Index i is sheet row i + 2, since the heading takes row 1.
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(rec.lines[static_cast<size_t>(i)].second, ResultLine(i % 2, i + 2, QStringLiteral("门牌号已存在")));
        EXPECT_EQ(rec.logged.size(), 3);
        EXPECT_EQ(rec.progress, (std::vector<std::pair<int, int>>{{0, 7}, {2, 0}}));
    }
}

// The mapping offers the columns that have a heading or text in some row: a sheet as wide as
// Excel's last column because of one formatted cell there offers its few columns, not 16 384.
TEST(ImportKinds, TheMappingOffersTheSheetsUsedColumns) {
    sheet::Sheet s;
    sheet::Row heading{Cell::Str("门牌号"), Cell::Str("*业主姓名"), Cell::Blank(), Cell::Str(" "), Cell::Str("面积")};
    // A blank cell at index 16383 is enough to make the sheet 16384 columns wide, as the assertion
    // on columnCount() confirms.
    heading.set(16383, Cell::Blank(true));
    s.rows.push_back(heading);
    sheet::Row row{Cell::Str("A-1"), Cell::Str("张三"), Cell::Str("一楼"), Cell::Blank(), Cell::Num(88.5)};
    // Spaces alone do not make a column used, neither in a row, as here, nor in a heading, as in
    // the fourth column.
    row.set(9000, Cell::Str("  "));
    s.rows.push_back(row);
    // The 3 stands in the sixth column, which has no heading: a number counts as content as text
    // does, so F6 is offered. F3 is there for the same reason, through the text in the row above.
    s.rows.push_back({Cell::Str("A-2"), Cell::Str("李四"), Cell::Blank(), Cell::Blank(), Cell::Blank(), Cell::Num(3)});
    ASSERT_EQ(s.columnCount(), 16384);
    EXPECT_EQ(MappingColumns(s), (QStringList{"门牌号", "*业主姓名", "F3", "面积", "F6"}));
    EXPECT_TRUE(MappingColumns(sheet::Sheet{}).isEmpty());
}
