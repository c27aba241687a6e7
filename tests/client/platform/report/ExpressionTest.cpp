// Report expressions as the templates write them, run through a real prepare:
// each case is the text of one object in the footer after three receipt lines.
#include <gtest/gtest.h>

#include "client/platform/report/ReportEngine.h"
#include "tests/client/platform/report/ReportFixtures.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;
using namespace qv::report;
using namespace qv::report::test;

namespace {

// One object text and what it must print. The optional fields are the object's own display format
// and its switch for hiding zeros, which apply on top of the expression.
struct Case {
    const char* text;
    const char* expected;
    FormatKind format = FormatKind::None;
    const char* pattern = "";
    bool hideZeros = false;
};

class ExpressionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The lines come to 300, 40 and 60, so 400 in total and 133.33 on average. The bill amount
        // of 1234.5 is set on its own and does not match that sum, so a total taken from the wrong
        // table would show.
        Bill bill;
        bill.amount = 1234.5;
        bill.lines = {{"物业费", 3, 100}, {"水费", 12.5, 3.2}, {"电费", 100, 0.6}};
        FillBill(bill, master, detail);
        engine.bindTable(1, &master);
        engine.bindTable(2, &detail);
    }

    // The text the object prints, or "<no page>" when nothing was prepared.
    QString Run(const Case& c) {
        // The master and detail bands have no text, but they must be there: they walk the rows
        // that the footer adds up, and SUM and COUNT refer to DetailData1 by name. What the page
        // shows is then the footer's text alone. Each call sets a fresh document on the same
        // engine, and the bound tables stay as they are.
        ReportDocument doc = Document();
        doc.bands.push_back(TextBand(BandType::MasterData, QStringLiteral("MasterData1"), {}, {}, 2,
                                     QStringLiteral("frxDBDataset1")));
        doc.bands.push_back(TextBand(BandType::DetailData, QStringLiteral("DetailData1"), {}, {}, 2,
                                     QStringLiteral("frxDBDataset2")));
        Band footer = TextBand(BandType::DetailFooter, QStringLiteral("DetailFooter1"), QStringLiteral("Case"),
                               QString::fromUtf8(c.text));
        footer.objects[0].formatKind = c.format;
        footer.objects[0].formatString = QString::fromUtf8(c.pattern);
        footer.objects[0].hideZeros = c.hideZeros;
        doc.bands.push_back(footer);
        engine.setDocument(doc);
        if (!engine.prepare() || engine.prepared().pageCount() < 1) return QStringLiteral("<no page>");
        return PageText(engine, 0);
    }

    MemTable master, detail;
    ReportEngine engine;
};

// Covers the expression language case by case. When a part of a text cannot be worked out, the
// whole object prints empty, including the fixed words around the brackets. A bracket that is
// never closed is plain text, so "a[b" stays as it is.
TEST_F(ExpressionFixture, TextsPrintWhatTheirExpressionsSay) {
    // Some results are less plain than they look. 2.675 gives 2.68 although the nearest double
    // lies just below it, so rounding goes by the decimal value. -0.4 with format 0 gives 0
    // without a minus sign. In ">>=" the first sign closes the angle form of the field and the
    // rest is the comparison. The right side of "or" is skipped once the left is true, so 1/0 does
    // no harm there, while alone it empties the object.
    const Case cases[] = {
        // fields, in the forms templates use
        {"[frxDBDataset1.\"billcode\"]", "SK202405001"},
        {"[<frxDBDataset1.\"by_housename\">]", "张三"},
        {"[frxDBDataset1.billcode]", "SK202405001"},
        {"[FRXDBDATASET1.\"BILLCODE\"]", "SK202405001"},
        {"编号：[frxDBDataset1.\"billcode\"]，户名：[frxDBDataset1.\"by_housename\"]", "编号：SK202405001，户名：张三"},
        {"[frxDBDataset1.\"billdate\"]", "2024-05-20"},
        {"[frxDBDataset2.\"by_chargeitemname\"]", "电费"},  // a footer sees the last line
        // arithmetic and texts
        {"[1 + 2 * 3]", "7"},
        {"[(1 + 2) * 3]", "9"},
        {"[7 / 2]", "3.5"},
        {"[7 div 2]+[7 mod 2]", "3+1"},
        {"[-3 + 1]", "-2"},
        {"['物业' + '费']", "物业费"},
        {"['第' + 3 + '号']", "第3号"},
        {"[frxDBDataset1.\"ss_amt\" * 2]", "2469"},
        {"['[x]']", "[x]"},
        {"a[b", "a[b"},
        // comparisons and IIF, with the angle form beside a less-than
        {"[IIF(frxDBDataset1.\"ss_amt\" > 1000, '大额', '小额')]", "大额"},
        {"[IIF(<frxDBDataset1.\"ss_amt\"> < 1000, '小额', '大额')]", "大额"},
        {"[IIF(<frxDBDataset1.\"ss_amt\">>=1234.5, 'ge', 'lt')]", "ge"},
        {"[IIF(1 = 1 and 2 <> 3, 'yes', 'no')]", "yes"},
        {"[IIF(not (1 > 2) or 1/0 = 1, 'short', 'x')]", "short"},
        {"[IIF(frxDBDataset1.\"by_housename\" = '张三', 1, 2)]", "1"},
        // number and date formats
        {"[FormatFloat('#,##0.00', 1234567.891)]", "1,234,567.89"},
        {"[FormatFloat('0.00', 2.675)]", "2.68"},
        {"[FormatFloat('0.##', 2.5)]", "2.5"},
        {"[FormatFloat('0', -0.4)]", "0"},
        {"[FormatFloat('¥0.00;(¥0.00)', -5)]", "(¥5.00)"},
        {"[FormatDateTime('yyyy年m月d日', <frxDBDataset1.\"billdate\">)]", "2024年5月20日"},
        {"[FormatDateTime('yyyy-mm-dd dddd', frxDBDataset1.\"billdate\")]", "2024-05-20 星期一"},
        {"[frxDBDataset1.\"ss_amt\"]", "1234.50", FormatKind::Number, "0.00"},
        {"[frxDBDataset1.\"billdate\"]", "2024/05/20", FormatKind::Date, "yyyy/mm/dd"},
        {"[0]", "", FormatKind::None, "", true},
        // totals over the lines
        {"[SUM(<frxDBDataset2.\"amt\">, DetailData1)]", "400"},
        {"[SUM(<frxDBDataset2.\"amt\">)]", "400"},
        {"[COUNT(DetailData1)]", "3"},
        {"[AVG(<frxDBDataset2.\"amt\">, DetailData1)]", "133.333333333333"},
        {"[MIN(<frxDBDataset2.\"qty\">, 'DetailData1')]-[MAX(<frxDBDataset2.\"qty\">, DetailData1)]", "3-100"},
        // page numbers
        {"第[Page]页 共[TotalPages]页", "第1页 共1页"},
        {"[Page#]", "1"},
        {"[Page()]", "1"},
        // the user functions, names in any letter case
        {"[AmtToCN(frxDBDataset1.\"ss_amt\")]", "壹仟贰佰叁拾肆元伍角"},
        {"[amttocn(100)]", "壹佰元整"},
        {"[NUMTOCN('7')][NumToCn(3)]", "柒叁"},
        {"[AmtToNum(5, 1234.5)][AMTTONUM(2, 1234.5)][amttonum(1, 1234.5)][AmtToNum(0, 1234.5)]", "1450"},
        {"[AmtToNum(6, 1234.5)]", ""},
        // anything that cannot be worked out empties the object, and only it
        {"前缀[NoSuchFunction(1)]", ""},
        {"[frxDBDataset1.\"nosuchfield\"]", ""},
        {"前缀[frxDBDataset9.\"x\"]", ""},
        {"[UnknownVariable]", ""},
        {"[1/0]", ""},
        {"[1 +]", ""},
        {"['abc' * 2]", ""},
        {"[IIF(1, 'a')]", ""},
        {"[SUM(<frxDBDataset2.\"amt\">, NoSuchBand)]", ""},
    };
    // In the AmtToNum cases the first parameter picks a digit, counted from the hundredths. For
    // 1234.50, place 5 is the thousands digit 1, place 2 the units digit 4, place 1 the tenths
    // digit 5 and place 0 the hundredths digit 0, which together print 1450. Place 6 lies before
    // the first digit and prints nothing.
    for (const Case& c : cases) EXPECT_EQ(Run(c), QString::fromUtf8(c.expected)) << c.text;
}

TEST_F(ExpressionFixture, UnknownNamesLeaveAWarningAndTheOtherObjectsPrint) {
    ReportDocument doc = Document();
    Band title = TextBand(BandType::ReportTitle, QStringLiteral("Title1"), QStringLiteral("Good"),
                          QStringLiteral("[frxDBDataset1.\"billcode\"]"));
    // A copy of the good object, 3 mm lower in the same band and with an unknown field.
    ReportObject bad = title.objects[0];
    bad.name = QStringLiteral("Bad");
    bad.top = 3;
    bad.text = QStringLiteral("[frxDBDataset1.\"missing\"]");
    title.objects.push_back(bad);
    doc.bands.push_back(title);
    engine.setDocument(doc);
    ASSERT_TRUE(engine.prepare());
    EXPECT_EQ(PageText(engine, 0), QStringLiteral("SK202405001"));
    // One bad object gives one warning, and it begins with the object's name so that the
    // template's author can find it.
    ASSERT_EQ(engine.warnings().size(), 1);
    EXPECT_TRUE(engine.warnings()[0].startsWith(QStringLiteral("Bad："))) << engine.warnings()[0].toStdString();
}

TEST_F(ExpressionFixture, TheUserFunctionHandlerGetsUpperCasedNamesAndTypedParameters) {
    QStringList calls;
    // Records each call as the name with type=value pairs, then answers only AMTTOCN. The invalid
    // value returned for other names makes their object print empty.
    engine.setUserFunctionHandler([&](const QString& name, const QVariantList& params) -> QVariant {
        QStringList p;
        for (const QVariant& v : params) p << QString::fromLatin1(v.typeName()) + QLatin1Char('=') + v.toString();
        calls << name + QLatin1Char('(') + p.join(QLatin1Char(',')) + QLatin1Char(')');
        return name == QLatin1String("AMTTOCN") ? QVariant(QStringLiteral("大写")) : QVariant();
    });
    // Run does not look at the second string in the braces; the comparison is with the last
    // argument.
    EXPECT_EQ(Run({"[aMtToCn(frxDBDataset1.\"ss_amt\")]", "大写"}), QStringLiteral("大写"));
    EXPECT_EQ(Run({"[Other('x', 2)]", ""}), QString());
    // Numbers arrive as double even when written as 2, and texts as QString. The list also shows
    // that each expression called the handler once.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("AMTTOCN(double=1234.5)"), QStringLiteral("OTHER(QString=x,double=2)")}));
}

TEST(ReportFunctionsTest, EveryRegisteredUserFunctionIsHandledInAnyLetterCase) {
    ASSERT_EQ(UserFunctions().size(), 3u);
    for (const FunctionInfo& f : UserFunctions()) {
        EXPECT_TRUE(f.declaration.startsWith(QStringLiteral("function ") + f.name + QLatin1Char('('))) << f.name.toStdString();
        EXPECT_FALSE(f.category.isEmpty());
        EXPECT_FALSE(f.description.isEmpty());
        // The same two parameters go to every function, so those that need only one must accept a
        // second.
        EXPECT_TRUE(DefaultUserFunction(f.name.toUpper(), {QVariant(1), QVariant(1.0)}).isValid()) << f.name.toStdString();
    }
    // IIF belongs to the expression language itself and is not a user function, so the handler
    // gives an invalid value for it.
    EXPECT_FALSE(DefaultUserFunction(QStringLiteral("IIF"), {}).isValid());
}

}  // namespace
