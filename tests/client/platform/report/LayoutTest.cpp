// How prepared pages come out: page breaks with headers, footers and the
// total page count, groups, details of each master row, blank rows, growing
// texts, and bills appended one after the other.
#include <gtest/gtest.h>

#include "client/platform/report/ReportEngine.h"
#include "tests/client/platform/report/ReportFixtures.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;
using namespace qv::report;
using namespace qv::report::test;

namespace {

// Gives the texts in the order in which they were put on the page and skips lines and other items.
// The tests compare whole lists, so a text too many fails as well as a missing one.
QStringList Texts(const PreparedPage& page) {
    QStringList out;
    for (const Primitive& p : page.items)
        if (const auto* t = std::get_if<PText>(&p)) out << t->text;
    return out;
}

// The pointers lead into the page's own items, so they hold only until the engine prepares again
// or is cleared.
std::vector<const PText*> TextItems(const PreparedPage& page) {
    std::vector<const PText*> out;
    for (const Primitive& p : page.items)
        if (const auto* t = std::get_if<PText>(&p)) out.push_back(t);
    return out;
}

int CountLines(const PreparedPage& page) {
    int n = 0;
    for (const Primitive& p : page.items) n += std::holds_alternative<PLine>(p);
    return n;
}

// Quantity 1 and price i + 1 make each amount equal to its line number, so the sum of lines a to b
// is easy to check by hand.
Bill Lines(int n) {
    Bill b;
    for (int i = 0; i < n; ++i) b.lines.push_back({"项目", 1, double(i + 1)});
    return b;
}

TEST(LayoutTest, LinesBreakOverPagesWithHeadersFootersAndTheTotalPageCount) {
    MemTable master, detail;
    Bill bill = Lines(25);  // amounts 1 … 25
    FillBill(bill, master, detail);
    ReportDocument doc = Document(100);  // body 10 … 90 mm
    // The heights decide the breaks. Page 1 uses 10 + 5 + 6 mm above the lines and keeps 10 for
    // the footer, and a ninth line would need 85 of the 80 mm. Page 2 has no bill band, which
    // leaves 54 mm, exactly nine lines. Page 3 takes 26 + 8 × 6 + 6 = 80 mm, so the total just
    // fits. Changing any height moves these breaks.
    doc.bands.push_back(TextBand(BandType::PageHeader, "PageHeader1", "PH", "页头", 10));
    doc.bands.push_back(TextBand(BandType::MasterData, "MasterData1", "M", "[frxDBDataset1.\"billcode\"]", 5, "frxDBDataset1"));
    Band header = TextBand(BandType::DetailHeader, "DetailHeader1", "DH", "项目 金额", 6);
    // Makes the column header come again on pages 2 and 3.
    header.reprintOnNewPage = true;
    doc.bands.push_back(header);
    doc.bands.push_back(TextBand(BandType::DetailData, "DetailData1", "D", "第[Line]行 [frxDBDataset2.\"amt\"]", 6, "frxDBDataset2"));
    doc.bands.push_back(TextBand(BandType::DetailFooter, "DetailFooter1", "DF", "合计 [SUM(<frxDBDataset2.\"amt\">, DetailData1)]", 6));
    // In a page footer the sum covers only the lines of that page: 36, 117 and 172, which add up
    // to the 325 of the detail footer. The total page count is known only after the last break,
    // yet page 1 must already show 3.
    doc.bands.push_back(TextBand(BandType::PageFooter, "PageFooter1", "PF",
                                 "本页 [SUM(<frxDBDataset2.\"amt\">, DetailData1)] 第[Page]页/共[TotalPages]页", 10));
    ReportEngine engine;
    engine.bindTable(1, &master);
    engine.bindTable(2, &detail);
    engine.setDocument(doc);
    ASSERT_TRUE(engine.prepare());
    ASSERT_EQ(engine.prepared().pageCount(), 3);
    // Page 1: header, bill, column header, lines 1-8, footer. Rows are 6 mm: 31 + 8 × 6 = 79 ≤ 80.
    QStringList p1 = Texts(engine.prepared().pages[0]);
    QStringList expected1 = {"页头", "SK202405001", "项目 金额"};
    // arg replaces every %1 in the text, so one call fills in both the line number and the equal
    // amount.
    for (int i = 1; i <= 8; ++i) expected1 << QStringLiteral("第%1行 %1").arg(i);
    expected1 << "本页 36 第1页/共3页";
    EXPECT_EQ(p1, expected1);
    // Page 2: the column header again, lines 9-17; page 3: lines 18-25 and the total.
    QStringList expected2 = {"页头", "项目 金额"};
    for (int i = 9; i <= 17; ++i) expected2 << QStringLiteral("第%1行 %1").arg(i);
    expected2 << "本页 117 第2页/共3页";
    EXPECT_EQ(Texts(engine.prepared().pages[1]), expected2);
    QStringList expected3 = {"页头", "项目 金额"};
    for (int i = 18; i <= 25; ++i) expected3 << QStringLiteral("第%1行 %1").arg(i);
    expected3 << "合计 325" << "本页 172 第3页/共3页";
    EXPECT_EQ(Texts(engine.prepared().pages[2]), expected3);
    // The footer sits at the bottom margin of each page.
    EXPECT_DOUBLE_EQ(TextItems(engine.prepared().pages[1]).back()->rect.bottom(), 90.0);
}

TEST(LayoutTest, GroupsOpenAndCloseWithTheirTotals) {
    MemTable master;
    master.addField("area", FieldType::WideString, 20);
    master.addField("amt", FieldType::Float);
    master.beginLoad();
    // The rows of a group stand next to each other; the group changes once, between the second and
    // the third row.
    const std::pair<const char*, double> rows[] = {{"阳光花园", 10}, {"阳光花园", 20}, {"翠湖", 1}, {"翠湖", 2}, {"翠湖", 3}};
    for (const auto& [area, amt] : rows) master.loadRow({Value{std::string(area)}, Value{amt}});
    master.endLoad();
    ReportDocument doc = Document();
    Band group = TextBand(BandType::GroupHeader, "GroupHeader1", "G", "【[frxDBDataset1.\"area\"]】");
    // A new group opens when this value differs from that of the row before.
    group.condition = "[frxDBDataset1.\"area\"]";
    doc.bands.push_back(group);
    doc.bands.push_back(TextBand(BandType::MasterData, "MasterData1", "M", "[frxDBDataset1.\"amt\"]", 6, "frxDBDataset1"));
    // The footer prints after the group has ended, but its area must still be that of the group it
    // closes. Its count and sum start again with each group, giving 2 and 30, then 3 and 6.
    doc.bands.push_back(TextBand(BandType::GroupFooter, "GroupFooter1", "GF",
                                 "[frxDBDataset1.\"area\"]小计 [COUNT(MasterData1)] [SUM(<frxDBDataset1.\"amt\">)]"));
    // The same SUM expression runs over all rows here, 30 + 6 = 36, because its range depends on
    // the band that prints it.
    doc.bands.push_back(TextBand(BandType::MasterFooter, "MasterFooter1", "MF", "总计 [SUM(<frxDBDataset1.\"amt\">)]"));
    doc.bands.push_back(TextBand(BandType::ReportSummary, "Summary1", "S", "共 [COUNT(MasterData1)] 户"));
    ReportEngine engine;
    engine.bindTable(1, &master);
    engine.setDocument(doc);
    ASSERT_TRUE(engine.prepare());
    ASSERT_EQ(engine.prepared().pageCount(), 1);
    EXPECT_EQ(Texts(engine.prepared().pages[0]),
              (QStringList{"【阳光花园】", "10", "20", "阳光花园小计 2 30", "【翠湖】", "1", "2", "3", "翠湖小计 3 6",
                           "总计 36", "共 5 户"}));
}

// Amounts that cancel print a total of 0, not the noise of adding doubles.
TEST(LayoutTest, SumsAreExactInDecimal) {
    MemTable master;
    master.addField("amt", FieldType::Float);
    master.beginLoad();
    // The first three amounts cancel, and so do the last three. In plain doubles 0.1 + 0.2 - 0.3
    // leaves about 5.6e-17, which would print as a long number instead of 0.
    for (double amt : {150.70, -100.25, -50.45, 0.1, 0.2, -0.3}) master.loadRow({Value{amt}});
    master.endLoad();
    ReportDocument doc = Document();
    doc.bands.push_back(TextBand(BandType::MasterData, "MasterData1", "M", "[frxDBDataset1.\"amt\"]", 6, "frxDBDataset1"));
    doc.bands.push_back(TextBand(BandType::MasterFooter, "MasterFooter1", "MF",
                                 "总计 [SUM(<frxDBDataset1.\"amt\">)] 平均 [AVG(<frxDBDataset1.\"amt\">)]"));
    ReportEngine engine;
    engine.bindTable(1, &master);
    engine.setDocument(doc);
    ASSERT_TRUE(engine.prepare());
    EXPECT_EQ(Texts(engine.prepared().pages[0]).back(), QStringLiteral("总计 0 平均 0"));
}

TEST(LayoutTest, EachMasterRowPrintsItsOwnLinkedDetails) {
    MemTable master, detail;
    // Used only to give both tables their fields; the loads below put in the rows this test is
    // about. Values go by field position, so the empty ones keep the places of fields the test
    // does not need.
    FillBill(Bill{}, master, detail);
    master.beginLoad();
    master.loadRow({Value{int64_t(1)}, Value{std::string("B1")}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}});
    master.loadRow({Value{int64_t(2)}, Value{std::string("B2")}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}});
    master.endLoad();
    detail.beginLoad();
    // The rows of bill 1 stand on both sides of the row of bill 2, so the link has to pick
    // matching rows from the whole table and cannot just stop at the first that differs.
    for (auto [sale, name] : {std::pair{1, "甲"}, {2, "乙"}, {1, "丙"}})
        detail.loadRow({{}, Value{int64_t(sale)}, {}, Value{std::string(name)}, {}, {}, {}, {}, {}, {}, {}, {}});
    detail.endLoad();
    ReportDocument doc = Document();
    doc.bands.push_back(TextBand(BandType::MasterData, "MasterData1", "M", "[frxDBDataset1.\"billcode\"]", 6, "frxDBDataset1"));
    Band lines = TextBand(BandType::DetailData, "DetailData1", "D", "[Line].[frxDBDataset2.\"by_chargeitemname\"]", 6,
                          "frxDBDataset2");
    lines.masterField = "saleid";
    lines.detailField = "saleid";
    doc.bands.push_back(lines);
    doc.bands.push_back(TextBand(BandType::DetailFooter, "DetailFooter1", "F", "[COUNT(DetailData1)]行"));
    ReportEngine engine;
    engine.bindTable(1, &master);
    engine.bindTable(2, &detail);
    engine.setDocument(doc);
    ASSERT_TRUE(engine.prepare());
    EXPECT_EQ(Texts(engine.prepared().pages[0]), (QStringList{"B1", "1.甲", "2.丙", "2行", "B2", "1.乙", "1行"}));
}

TEST(LayoutTest, BillsPreparedWithAppendKeepTheirOwnLines) {
    MemTable master, detail;
    ReportDocument doc = Document(140);
    // Shows two page numbers side by side: [Page] starts again with each appended bill, while
    // [Page#] runs on through the batch, so the second bill prints 1 and 2.
    doc.bands.push_back(TextBand(BandType::MasterData, "MasterData1", "M", "[frxDBDataset1.\"billcode\"] 第[Page]页 [Page#]", 6,
                                 "frxDBDataset1"));
    doc.bands.push_back(TextBand(BandType::DetailData, "DetailData1", "D", "[frxDBDataset2.\"by_chargeitemname\"]", 6,
                                 "frxDBDataset2"));
    ReportEngine engine;
    engine.bindTable(1, &master);
    engine.bindTable(2, &detail);
    engine.setDocument(doc);
    const char* codes[] = {"SK1", "SK2", "SK3"};
    const std::vector<std::vector<Line>> lines = {{{"物业费", 1, 1}}, {{"水费", 1, 1}, {"电费", 1, 1}}, {{"停车费", 1, 1}}};
    for (int i = 0; i < 3; ++i) {
        Bill b;
        b.billcode = codes[i];
        b.lines = lines[static_cast<size_t>(i)];
        // The tables now hold this bill alone, so it has to be prepared before the next pass fills
        // them again.
        FillBill(b, master, detail);
        ASSERT_TRUE(engine.prepare(i == 0 ? PrepareMode::New : PrepareMode::Append));
    }
    master.close();
    detail.close();  // the prepared pages no longer need the tables
    ASSERT_EQ(engine.prepared().pageCount(), 3);
    EXPECT_EQ(Texts(engine.prepared().pages[0]), (QStringList{"SK1 第1页 1", "物业费"}));
    EXPECT_EQ(Texts(engine.prepared().pages[1]), (QStringList{"SK2 第1页 2", "水费", "电费"}));
    EXPECT_EQ(Texts(engine.prepared().pages[2]), (QStringList{"SK3 第1页 3", "停车费"}));
    ASSERT_TRUE(engine.prepare(PrepareMode::New));  // closed tables: no master rows, earlier pages gone
    // One page remains although there is nothing to print, and it has no texts.
    ASSERT_EQ(engine.prepared().pageCount(), 1);
    EXPECT_TRUE(Texts(engine.prepared().pages[0]).isEmpty());
}

TEST(LayoutTest, BlankRowsFillTheLineTableAndAMissingDataSetGivesNoRows) {
    MemTable master, detail;
    Bill bill = Lines(2);
    FillBill(bill, master, detail);
    ReportDocument doc = Document();
    doc.bands.push_back(TextBand(BandType::MasterData, "MasterData1", "M", "M", 6, "frxDBDataset1"));
    Band rows = TextBand(BandType::DetailData, "DetailData1", "D", "[Line]:[frxDBDataset2.\"amt\"]", 6, "frxDBDataset2");
    // A frame on all four sides draws four lines per row, which lets the test count rows that have
    // no text.
    rows.objects[0].frame = {true, true, true, true};
    // Two data rows are topped up with three blank ones. These draw their frame but do not work
    // out the text, so no "3:" appears.
    rows.minRows = 5;
    doc.bands.push_back(rows);
    // An unbound data set must not make prepare fail; the band simply prints no row.
    doc.bands.push_back(TextBand(BandType::DetailData, "DetailData2", "E", "[frxDBDataset3.\"amt\"]", 6, "frxDBDataset3"));
    ReportEngine engine;
    engine.bindTable(1, &master);
    engine.bindTable(2, &detail);  // data set 3 stays unbound
    engine.setDocument(doc);
    ASSERT_TRUE(engine.prepare());
    const PreparedPage& page = engine.prepared().pages[0];
    EXPECT_EQ(Texts(page), (QStringList{"M", "1:1", "2:2"}));
    EXPECT_EQ(CountLines(page), 5 * 4);  // five framed rows, three of them blank
}

TEST(LayoutTest, GrowingTextsStretchTheBandAndMoveWhatIsBelow) {
    ReportDocument doc = Document();
    // Three objects share the band: a long text that may grow, a neighbour on its right, and a
    // text below it. Only the first has autoHeight, so any change in the other two comes from its
    // growth.
    Band band = TextBand(BandType::ReportTitle, "ReportTitle1", "Long", QString(60, QChar(0x6C34)), 8);  // 60 × 水
    band.objects[0].width = 20;
    band.objects[0].wordWrap = true;
    band.objects[0].autoHeight = true;
    // Copied before autoHeight is switched off, so the neighbour keeps the width of 20 and the
    // word wrap and starts at the right edge of the long text.
    ReportObject cell = band.objects[0];
    cell.name = "Cell";
    cell.left = 20;
    cell.autoHeight = false;
    cell.text = "邻格";
    band.objects.push_back(cell);
    ReportObject below = cell;
    below.name = "Below";
    below.left = 0;
    // At 10 mm it starts below the 8 mm of the long text, and with a height of 4 it ends at the
    // band's bottom of 14.
    below.top = 10;
    below.height = 4;
    below.text = "下方";
    band.height = 14;
    band.objects[1].height = 14;  // the neighbour reaches the band's bottom and grows with it
    band.objects.push_back(below);
    doc.bands.push_back(band);
    doc.bands.push_back(TextBand(BandType::ReportSummary, "Summary1", "After", "其后"));
    ReportEngine engine;
    engine.setDocument(doc);
    ASSERT_TRUE(engine.prepare());
    const auto items = TextItems(engine.prepared().pages[0]);
    // The long text is still one item however many lines it wraps to. The order is long text,
    // neighbour, text below and next band, and the indexes that follow rely on it.
    ASSERT_EQ(items.size(), 4u);
    const double grown = items[0]->rect.height();
    EXPECT_GT(grown, 8 * 2);  // 60 characters of 9 pt in 19 mm need several lines
    // The sum is the top margin of 10, the object's own top of 10 and the growth beyond the first
    // 8 mm. A text grown to 28 mm would put it at 40.
    EXPECT_NEAR(items[2]->rect.top(), 10 + 10 + grown - 8, 0.01);  // "下方" moved by the growth
    const double bandBottom = items[2]->rect.bottom();
    EXPECT_NEAR(items[1]->rect.bottom(), bandBottom, 0.01);  // the neighbour reaches the new bottom
    EXPECT_NEAR(items[3]->rect.top(), bandBottom, 0.01);  // the next band starts there
}

TEST(LayoutTest, EveryMasterRowOnItsOwnPageAndTheTitleSet) {
    MemTable master;
    master.addField("no", FieldType::Int32);
    master.beginLoad();
    for (int i = 1; i <= 3; ++i) master.loadRow({Value{int64_t(i)}});
    master.endLoad();
    ReportDocument doc = Document();
    doc.bands.push_back(TextBand(BandType::ReportTitle, "ReportTitle1", "Title", "收据", 8));
    // The title is hidden in the template, yet it prints on page 1, so setTitle must also make it
    // visible.
    doc.bands[0].objects[0].visible = false;
    Band data = TextBand(BandType::MasterData, "MasterData1", "M", "[frxDBDataset1.\"no\"]", 6, "frxDBDataset1");
    // The first row stays on the page that the title has begun. Breaking before it as well would
    // give four pages instead of three.
    data.startNewPage = true;
    doc.bands.push_back(data);
    ReportEngine engine;
    engine.bindTable(1, &master);
    engine.setDocument(doc);
    EXPECT_TRUE(engine.setTitle("阳光物业[一]收款收据"));  // printed as it is, brackets included
    ASSERT_TRUE(engine.prepare());
    ASSERT_EQ(engine.prepared().pageCount(), 3);
    EXPECT_EQ(Texts(engine.prepared().pages[0]), (QStringList{"阳光物业[一]收款收据", "1"}));
    // The title belongs to the start of the report and does not come again on later pages.
    EXPECT_EQ(Texts(engine.prepared().pages[2]), (QStringList{"3"}));
    engine.clear();  // no template and no pages left behind
    EXPECT_TRUE(engine.prepared().isEmpty());
    // clear has dropped the template too, so prepare fails until a new one is set.
    EXPECT_FALSE(engine.prepare());
    ReportEngine untitled;
    untitled.setDocument(Document());
    // A document without bands has no title object that could take the text, so setTitle reports
    // false.
    EXPECT_FALSE(untitled.setTitle("x"));
    EXPECT_FALSE(untitled.prepare());  // an empty template prepares nothing
    EXPECT_FALSE(untitled.lastError().isEmpty());
}

}  // namespace
