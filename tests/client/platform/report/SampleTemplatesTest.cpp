// The sample templates the build puts into bin/Print_bak, filled from
// fixture tables shaped like the "PR_Print/" replies.
#include <gtest/gtest.h>

#include <QDir>

#include "client/platform/report/PageRenderer.h"
#include "client/platform/report/ReportEngine.h"
#include "client/platform/report/ReportExport.h"
#include "tests/client/platform/report/ReportFixtures.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;
using namespace qv::report;
using namespace qv::report::test;

namespace {

// QV_BIN_DIR has to be a string literal, because it is joined to the folder name at compile time.
QString Sample(const char* name) { return QDir(QStringLiteral(QV_BIN_DIR "/Print_bak")).filePath(QString::fromLatin1(name)); }

// Binds one filled bill to a fresh engine for each test: the receipt row as table 1, its lines as
// table 2. The engine gets pointers to the tables, which are declared before it and so outlive it.
// Plain TEST_F tests may share this fixture as long as they do not call GetParam.
struct SampleFixture : ::testing::TestWithParam<const char*> {
    void SetUp() override {
        Bill bill;
        // The amounts are 360, 40, 60 and 150. Bill::amount stays 0, so the receipt shows their
        // sum, 610.00, which the tests below look for in digits and in words.
        bill.lines = {{"物业费", 3, 120, "一季度"}, {"水费", 12.5, 3.2}, {"电费", 100, 0.6}, {"停车费", 1, 150}};
        FillBill(bill, master, detail);
        engine.bindTable(1, &master);
        engine.bindTable(2, &detail);
    }
    // Keeps a picture of the page for looking at it, when QV_SCREENSHOT_DIR names a folder.
    void Keep(const QString& name) {
        const QString dir = qEnvironmentVariable("QV_SCREENSHOT_DIR");
        if (dir.isEmpty() || engine.prepared().isEmpty()) return;
        QDir().mkpath(dir);
        RenderPageImage(engine.prepared().pages[0], 150).save(QDir(dir).filePath(name + QStringLiteral(".png")));
        ExportPdf(engine.prepared(), QDir(dir).filePath(name + QStringLiteral(".pdf")));
    }
    MemTable master, detail;
    ReportEngine engine;
};

TEST_P(SampleFixture, LoadsWithoutWarningsAndPrintsTheBill) {
    const ReportStatus s = engine.loadFromFile(Sample(GetParam()), QStringLiteral(QV_BIN_DIR "/Print"));
    ASSERT_TRUE(s.ok) << s.text().toStdString();
    EXPECT_TRUE(s.warnings.isEmpty()) << s.warnings.join(QLatin1Char('\n')).toStdString();
    ASSERT_NE(engine.findObject(QStringLiteral("Title")), nullptr);
    EXPECT_TRUE(engine.setTitle(QStringLiteral("阳光物业收款收据")));
    ASSERT_TRUE(engine.prepare());
    EXPECT_TRUE(engine.warnings().isEmpty()) << engine.warnings().join(QLatin1Char('\n')).toStdString();
    // One page is required, since the texts are then looked for on page 0 alone.
    ASSERT_EQ(engine.prepared().pageCount(), 1);
    const QString text = PageText(engine, 0);
    for (const char* part : {"阳光物业收款收据", "SK202405001", "2024-05-20", "张三", "A-1-101", "阳光花园", "物业费", "一季度",
                             "水费", "电费", "停车费", "150.00", "陆佰壹拾元整", "¥610.00", "李收款", "王开单"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << GetParam() << " lacks " << part;
    // The name is cut at the first dot: Sample_Receipt.fr3 is kept as Sample_Receipt.png and .pdf.
    Keep(QString::fromLatin1(GetParam()).section(QLatin1Char('.'), 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleFixture,
                         ::testing::Values("Sample_Receipt.fr3", "Sample_Deposit_S.fr3", "Sample_Deposit_T.fr3"));

// The digit boxes of the receipt: 佰万 … 分 hold nothing above the amount's highest digit.
TEST_F(SampleFixture, ReceiptDigitBoxesAndLines) {
    ASSERT_TRUE(engine.loadFromFile(Sample("Sample_Receipt.fr3"), QString()).ok);
    ASSERT_TRUE(engine.prepare());
    QStringList digits;
    // The digit boxes are recognised by their font size of 12, so another text of that size in the
    // template would break the list. Five entries are expected: boxes above the highest digit must
    // add no text item at all, not even an empty one.
    for (const Primitive& p : engine.prepared().pages[0].items)
        if (const auto* t = std::get_if<PText>(&p); t && t->font.size == 12)
            digits << t->text;
    EXPECT_EQ(digits, (QStringList{"6", "1", "0", "0", "0"}));  // 佰 拾 元 角 分 of 610.00
    const QString text = PageText(engine, 0);
    EXPECT_TRUE(text.contains(QStringLiteral("2024-05-01至2024-05-31"))) << text.toStdString();
    // Quantities without decimals, prices and amounts with two; unread meters print nothing.
    EXPECT_TRUE(text.contains(QStringLiteral("\n物业费\n2024-05-01至2024-05-31\n3\n120.00\n360.00\n一季度\n")))
        << text.toStdString();
    // The texts must follow each other directly, so a meter reading of 0 printed between period
    // and quantity would fail here. 12.5 also shows that a quantity keeps the decimals it has.
    EXPECT_TRUE(text.contains(QStringLiteral("\n水费\n2024-05-01至2024-05-31\n12.5\n3.20\n40.00\n")));
}

}  // namespace
