// The grid's widget-free parts: display formats, the layout code mappings,
// summaries, indicator looks and the export's file names.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "client/platform/widgets/grid/DisplayFormat.h"
#include "client/platform/widgets/grid/GridColumnSpec.h"
#include "client/platform/widgets/grid/GridExport.h"
#include "tests/client/platform/widgets/grid/GridFixture.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/platform/widgets/grid/GridIndicator.h"
#include "client/platform/widgets/grid/GridValues.h"

using namespace qv;

// Rounding follows the decimal value as written, halves away from zero: 2.675 is stored slightly
// below that, yet shows 2.68. Sections separated by semicolons serve positive, negative and zero.
// The section is chosen after rounding, so 0.001 under "0.00;;零" takes the zero text, while an
// empty negative section falls back to the first with a minus sign, as for -2. A format without
// digit places shows only its text.
TEST(DisplayFormat, NumbersAsTheLayoutFormatsShowThem) {
    struct Case {
        const char* format;
        double value;
        const char* shown;
    } cases[] = {
        {"0.00", 2.675, "2.68"},
        {"0.000", -0.0005, "-0.001"},
        {",0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {",0", 999.5, "1,000"},
        {"0.##", 5, "5"},
        {"0.##", 5.1, "5.1"},
        {"0.##", 5.126, "5.13"},
        {"000", 7, "007"},
        {"#", 0, ""},
        {"0", -0.4, "0"},
        {".00", 12.5, "12.50"},
        {"合计", 6, "合计"},
        {"小计", 0, "小计"},
        {"合计：,0.00", 1234.5, "合计：1,234.50"},
        {"'单价:'0.0", 3, "单价:3.0"},
        {"\"元\"0", 3, "元3"},
        {"¥,0.00;-¥,0.00", -5, "-¥5.00"},
        {"0.00;(0.00)", -5, "(5.00)"},
        {"0.00;;零", 0, "零"},
        {"0.00;;零", 0.001, "零"},
        {"0.00;;", -2, "-2.00"},
        {"0.00E+00", 1234.5, "1.23E+03"},
        {"0.0E-0", 0.00012, "1.2E-4"},
        {"0.00", 1e15, "1000000000000000.00"},
        {"", 0.1 + 0.2, "0.3"},
        {"", 20, "20"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatNumber(QString::fromUtf8(c.format), c.value).toStdString(), c.shown) << c.format << " " << c.value;
    EXPECT_EQ(FormatFixed(1234.5, 2).toStdString(), "1,234.50");
    EXPECT_EQ(FormatFixed(3, 0, false).toStdString(), "3");
}

// A leading comma becomes "#,##0", literal text is put in quotes, and empty sections are written
// out, so "0.00;;" gives three full sections. An empty format is still a result, unlike a caption
// alone, which gives none.
TEST(DisplayFormat, ExcelCodesKeepThePicture) {
    struct Case {
        const char* format;
        const char* excel;  // nullptr: shows no number
    } cases[] = {
        {",0.00", "#,##0.00"},
        {"0.##", "0.##"},
        {"", ""},
        {"¥,0.00;-¥,0.00", "\"¥\"#,##0.00;\"-¥\"#,##0.00"},
        {"0.00;;", "0.00;-0.00;0.00"},
        {"合计：0.00", "\"合计：\"0.00"},
        {"合计", nullptr},
    };
    for (const auto& c : cases) {
        auto got = ExcelNumberFormat(QString::fromUtf8(c.format));
        // Captions must give no value at all; for the others value_or turns a missing result into
        // a readable mismatch instead of an exception.
        if (!c.excel) {
            EXPECT_FALSE(got.has_value()) << c.format;
        }
        else EXPECT_EQ(got.value_or("<none>"), c.excel) << c.format;
    }
}

TEST(GridCodes, EditorKindsSummaryKindsAndPositions) {
    const char* names[] = {"TcxTextEditProperties",      "TcxImageProperties",    "TcxCheckBoxProperties",
                           "TcxImageComboBoxProperties", "TcxCurrencyEditProperties", "TcxPopupEditProperties",
                           "TcxDateEditProperties",      "TcxCalcEditProperties", "TcxComboBoxProperties"};
    // The code is the enum's own number and the index into names, so reordering the enumerators
    // breaks this mapping.
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(ColumnPropertiesClassName(k).toStdString(), names[k]);
        EXPECT_EQ(static_cast<int>(EditorKindFromCode(k)), k);
    }
    // Codes just outside 0 to 8 give an empty class name, while the editor kind falls back to
    // plain text.
    EXPECT_TRUE(ColumnPropertiesClassName(9).isEmpty());
    EXPECT_TRUE(ColumnPropertiesClassName(-1).isEmpty());
    EXPECT_EQ(EditorKindFromCode(9), EditorKind::Text);

    // Listed by code, 0 for Average up to 5 for Sum; None sits at 4 and is also the answer for
    // codes out of range.
    const SummaryKind kinds[] = {SummaryKind::Average, SummaryKind::Count, SummaryKind::Maximum,
                                 SummaryKind::Minimum, SummaryKind::None,  SummaryKind::Sum};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(FooterKindFromCode(c), kinds[c]) << c;
    EXPECT_EQ(FooterKindFromCode(6), SummaryKind::None);
    EXPECT_EQ(FooterKindFromCode(-1), SummaryKind::None);
    EXPECT_EQ(FooterPositionFromCode(0), SummaryPosition::Footer);
    EXPECT_EQ(FooterPositionFromCode(1), SummaryPosition::GroupRow);
    // An unknown position counts as the footer, so such a summary still has a place.
    EXPECT_EQ(FooterPositionFromCode(7), SummaryPosition::Footer);
}

TEST(GridCodes, FirstColumnLabelsTheTotals) {
    GridColumnSpec a, b;
    a.field = "houseno";
    b.field = "amount";
    b.footer = {SummaryKind::Sum, SummaryPosition::Footer, ",0.00"};
    std::vector<GridColumnSpec> cols{a, b};
    // With false only the grand total gets a caption and the group summary stays inactive.
    ApplyFirstColumnCaptions(cols, false);
    // The caption is a Count whose format has no digit places, so the footer is active but shows
    // 合计 in place of the number.
    EXPECT_EQ(cols[0].footer.kind, SummaryKind::Count);
    EXPECT_EQ(cols[0].footer.format.toStdString(), "合计");
    EXPECT_FALSE(cols[0].groupSummary.active());

    std::vector<GridColumnSpec> grouped{a, b};
    ApplyFirstColumnCaptions(grouped, true);
    EXPECT_EQ(grouped[0].groupSummary.format.toStdString(), "小计");
    // The group caption goes to the group's footer row, not to the group row itself.
    EXPECT_EQ(grouped[0].groupSummary.position, SummaryPosition::Footer);

    // A first column with a configured sum keeps it.
    std::vector<GridColumnSpec> own{b, a};
    ApplyFirstColumnCaptions(own, true);
    EXPECT_EQ(own[0].footer.kind, SummaryKind::Sum);
    // The caption is not passed on to the second column when the first already has a summary.
    EXPECT_FALSE(own[1].footer.active());

    // Hidden columns are left out and the rest keep their order numbers.
    GridColumnSpec h = a, x = a, y = a;
    h.visible = false;
    h.order = 0;
    x.order = 2;
    x.caption = "x";
    y.order = 1;
    y.caption = "y";
    // By order number h would lead with 0 but is hidden; y with 1 then comes before x with 2,
    // though it was passed after it.
    auto ordered = OrderedVisibleColumns({h, x, y});
    ASSERT_EQ(ordered.size(), 2u);
    EXPECT_EQ(ordered[0].caption.toStdString(), "y");
}

TEST(GridSummaries, KindsOverRows) {
    MemTable t;
    gridtest::MakeLineTable(t);
    gridtest::LoadLines(t);
    const auto cols = gridtest::LineColumns();
    const int amount = t.fieldIndex("amount"), date = t.fieldIndex("billdate");
    const std::vector<int> all{0, 1, 2, 3, 4, 5};
    // Computes a summary over the given table rows and formats it in one step. The column in col
    // supplies the look when format is empty, so date fields need col 4 instead of the amount
    // column.
    auto text = [&](SummaryKind k, const char* format, int field, const std::vector<int>& rows, int col = 3) {
        const SummarySpec s{k, SummaryPosition::Footer, QString::fromUtf8(format)};
        return SummaryText(s, cols[static_cast<size_t>(col)], &t.fieldDef(field),
                           ComputeSummary(k, t, field, rows.data(), rows.size()))
            .toStdString();
    };
    EXPECT_EQ(text(SummaryKind::Sum, ",0.00", amount, all), "485.50");
    EXPECT_EQ(text(SummaryKind::Sum, "合计：,0.00", amount, all), "合计：485.50");
    // A count does not take the column's two decimals: it shows 6, not 6.00.
    EXPECT_EQ(text(SummaryKind::Count, "", amount, all), "6");
    EXPECT_EQ(text(SummaryKind::Count, "合计", amount, all), "合计");
    // Rows 0 and 2 hold 120.50 and 200.25; their mean 160.375 rounds up to 160.38.
    EXPECT_EQ(text(SummaryKind::Average, "0.00", amount, {0, 2}), "160.38");
    EXPECT_EQ(text(SummaryKind::Maximum, "", amount, all), "200.25");  // the column's own look
    EXPECT_EQ(text(SummaryKind::Minimum, "0.0", amount, all), "9.8");
    // Dates: the null date of the last row is left out.
    EXPECT_EQ(text(SummaryKind::Maximum, "", date, all, 4), "2021-06-04");
    EXPECT_EQ(text(SummaryKind::Minimum, "", date, all, 4), "2021-05-30");
    // No rows: a sum is 0, an average has no value, a caption stays.
    EXPECT_EQ(text(SummaryKind::Sum, ",0.00", amount, {}), "0.00");
    // Empty text, not 0.00, so that no rows can be told from an average of zero.
    EXPECT_EQ(text(SummaryKind::Average, ",0.00", amount, {}), "");
    EXPECT_EQ(text(SummaryKind::Count, "合计", amount, {}), "合计");
}

// Amounts that cancel sum to 0 in a footer without a format, not to the noise of adding doubles.
TEST(GridSummaries, SumsAreExactInDecimal) {
    MemTable t;
    t.addField("amount", FieldType::Float);
    t.addField("count", FieldType::Int32);
    t.open();
    // Added as doubles, 0.1 + 0.2 - 0.3 leaves about 5.6e-17, which would show here because
    // neither the column nor the summary has a format to round it away.
    const std::vector<std::vector<double>> sets = {{0.1, 0.2, -0.3}, {150.70, -100.25, -50.45},
                                                   {196.643, 12.476, 257.293, -218.058, -283.722}, {1.115, -1.13}};
    const char* sums[] = {"0", "0", "-35.368", "-0.015"};
    GridColumnSpec col;
    col.field = "amount";
    const SummarySpec sum{SummaryKind::Sum, SummaryPosition::Footer, QString()};
    for (size_t k = 0; k < sets.size(); ++k) {
        // Emptied for each set, so the row numbers collected below start at 0 again.
        t.emptyTable();
        std::vector<int> rows;
        for (double a : sets[k]) {
            t.append();
            t.field("amount").setFloat(a);
            t.post();
            // The size before the push is the index of the row just posted: 0, 1, 2 and so on.
            rows.push_back(static_cast<int>(rows.size()));
        }
        const SummaryValue v = ComputeSummary(SummaryKind::Sum, t, 0, rows.data(), rows.size());
        EXPECT_EQ(SummaryText(sum, col, &t.fieldDef(0), v).toStdString(), sums[k]);
    }
    // The average of 0.1 and 0.2 is 0.15.
    t.emptyTable();
    for (double a : {0.1, 0.2}) {
        t.append();
        t.field("amount").setFloat(a);
        t.post();
    }
    const std::vector<int> two{0, 1};
    const SummarySpec avg{SummaryKind::Average, SummaryPosition::Footer, QString()};
    EXPECT_EQ(SummaryText(avg, col, &t.fieldDef(0), ComputeSummary(SummaryKind::Average, t, 0, two.data(), 2)).toStdString(),
              "0.15");
}

TEST(GridCellText, EachEditorKindShowsItsValue) {
    MemTable t;
    gridtest::MakeLineTable(t);
    gridtest::LoadLines(t);
    const auto cols = gridtest::LineColumns();
    // Finds the field by the column's name, then formats the stored value as the grid would for
    // that column.
    auto shown = [&](int col, int row) {
        const int f = t.fieldIndex(cols[static_cast<size_t>(col)].field.toStdString());
        return CellDisplayText(cols[static_cast<size_t>(col)], t.fieldDef(f), t.valueAt(row, f)).toStdString();
    };
    EXPECT_EQ(shown(0, 0), "0101");
    EXPECT_EQ(shown(2, 1), "计量性收费");  // image combo: the description of value 1
    EXPECT_EQ(shown(3, 0), "120.50");      // currency with ",0.00"
    EXPECT_EQ(shown(4, 2), "2021-05-30");
    EXPECT_EQ(shown(4, 5), "");             // no date
    EXPECT_EQ(shown(5, 0), "");             // a check box shows no text
    EXPECT_EQ(shown(7, 0), "1");            // calculator, general form
    // Without a display format the column's decimals decide: three places, with thousands
    // separators kept.
    auto noFormat = cols[3];
    noFormat.displayFormat.clear();
    noFormat.decimals = 3;
    EXPECT_EQ(CellDisplayText(noFormat, t.fieldDef(3), Value{1234.5}).toStdString(), "1,234.500");
    auto unknown = cols[2];
    EXPECT_EQ(CellDisplayText(unknown, t.fieldDef(2), Value{int64_t(9)}).toStdString(), "9");  // no item: the code
    // Flags may be stored as numbers or text: 1 and "True" count as checked, "0" and null do not.
    EXPECT_TRUE(CheckedValue(Value{int64_t(1)}));
    EXPECT_TRUE(CheckedValue(Value{std::string("True")}));
    EXPECT_FALSE(CheckedValue(Value{std::string("0")}));
    EXPECT_FALSE(CheckedValue(Value{}));
}

TEST(GridIndicator, HeaderRowNumbersAndTheSelectedRow) {
    IndicatorCell header;
    header.kind = IndicatorCellKind::Header;
    EXPECT_EQ(IndicatorCellLook(header).text.toStdString(), "序号");
    EXPECT_FALSE(IndicatorCellLook(header).bold);

    IndicatorCell row;
    row.kind = IndicatorCellKind::Row;
    // View rows count from 0 and the indicator from 1, so row 2 shows 3.
    row.viewRow = 2;
    EXPECT_EQ(IndicatorCellLook(row).text.toStdString(), "3");
    EXPECT_EQ(IndicatorCellLook(row).color, QColor(0, 0, 0));
    row.selected = true;
    EXPECT_EQ(IndicatorCellLook(row).color, QColor(128, 0, 0));
    EXPECT_TRUE(IndicatorCellLook(row).bold);
    // In a view without records the selected flag no longer makes the number bold.
    row.viewHasRecords = false;
    EXPECT_FALSE(IndicatorCellLook(row).bold);

    // Other cells are left to the grid: nothing painted, not done.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Its kind is left at the default, which is neither Header nor Row.
    IndicatorCell other;
    other.bounds = img.rect();
    other.brush = QBrush(Qt::black);
    EXPECT_FALSE(DrawIndicatorRowNo(&p, other));
    IndicatorCell drawn = row;
    drawn.bounds = img.rect();
    drawn.brush = QBrush(QColor(240, 240, 240));
    // The copy took over the false set above; without this the number would not be drawn as
    // selected.
    drawn.viewHasRecords = true;
    EXPECT_TRUE(DrawIndicatorRowNo(&p, drawn));
    p.end();
    bool maroon = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Smoothed glyph edges blend into the background, so this accepts near-maroon.
            // Background grey (240, 240, 240) fails on green and black text on red.
            if (c.red() > 90 && c.green() < 60 && c.blue() < 60) maroon = true;
        }
    EXPECT_TRUE(maroon) << "the selected row's number is drawn in maroon";
    // The corner, clear of the number, shows that the cell's brush filled the background.
    EXPECT_EQ(img.pixelColor(0, 0), QColor(240, 240, 240));
}

TEST(GridExportNames, DefaultNameAndTarget) {
    const QDateTime at(QDate(2021, 6, 26), QTime(14, 3, 9));
    // The stamp is year to second, each part padded with zeros: 14:03:09 becomes 140309. An empty
    // title also drops the underscore, and characters such as the slash and colon become
    // underscores.
    EXPECT_EQ(ExportDefaultFileName("业主目录", at).toStdString(), "业主目录_20210626140309");
    EXPECT_EQ(ExportDefaultFileName("", at).toStdString(), "20210626140309");
    EXPECT_EQ(ExportDefaultFileName("收据/明细:1", at).toStdString(), "收据_明细_1_20210626140309");
    // Outer blanks are trimmed before the extension is added. One that already matches is kept
    // whatever its case, another format's is extended, not replaced, and a blank path stays empty
    // instead of becoming a bare extension.
    EXPECT_EQ(ExportTargetPath("  /tmp/a  ", ExportFormat::Xls).toStdString(), "/tmp/a.xls");
    EXPECT_EQ(ExportTargetPath("/tmp/a.XLS", ExportFormat::Xls).toStdString(), "/tmp/a.XLS");
    EXPECT_EQ(ExportTargetPath("/tmp/a.txt", ExportFormat::Xlsx).toStdString(), "/tmp/a.txt.xlsx");
    EXPECT_TRUE(ExportTargetPath("   ", ExportFormat::Html).isEmpty());
    const QStringList f = ExportFilterEntries();
    ASSERT_EQ(f.size(), 5);
    EXPECT_EQ(f.join("|").toStdString(),
              "Excel2007 文件(*.xlsx)|Excel2003 文件(*.xls)|文本文件(*.txt)|HTML文件(*.html)|XML文件(*.xml)");
}
