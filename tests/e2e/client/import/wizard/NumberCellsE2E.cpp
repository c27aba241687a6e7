// Number cells of more than 15 significant digits bound for a field that keeps a text (an ID
// number, a phone number, a code) in workbooks LibreOffice wrote: the row is refused with its
// cell named and how to mend it, nothing of it is stored; other rows go on as before.
#include <gtest/gtest.h>

#include <QTest>

#include "client/import/wizard/Clt_InputData1.h"
#include "client/platform/spreadsheet/SheetReader.h"
#include "tests/e2e/client/import/wizard/WizardE2E.h"

using namespace qv;
using namespace qv::test;

namespace {

QString Refusal(const char* cell, const char* caption) {
    return QStringLiteral("单元格%1（%2）是超过15位有效数字的数值，表格程序已改动了它的末几位数字；"
                          "请将该列的单元格格式设置为文本，重新输入后再导入")
        .arg(QString::fromUtf8(cell), QString::fromUtf8(caption));
}

class NumberCellsE2E : public WizardE2E {
protected:
    // The workbook through the wizard's three pages; the success and failure lists.
    std::pair<QStringList, QStringList> import(int kind, const QString& book, int rows) {
        TFrm_Clt_InputData1 w;
        w.ImportKind = kind;
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        Choose(w, book);
        NextToMapping(w);
        QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
        EXPECT_TRUE(WaitFor([&] { return RunEnded(w) && Lines(w.ListView3).size() + Lines(w.ListView2).size() == rows; },
                            60000));
        return {Lines(w.ListView3), Lines(w.ListView2)};
    }
};

TEST_F(NumberCellsE2E, AnOwnersEighteenDigitIdNumberTypedAsANumberRefusesItsRow) {
    const QString book = workbook("owners",
                                  "*门牌号,*业主姓名,身份证号,联系电话,面积\n"
                                  "N-1,张一,110101199003074513,13800000001,88.5\n"
                                  "N-2,李二,110101199003074,13800000002,1234567890.123456\n"
                                  "N-3,王三,,13800000003123456789,\n",
                                  "xlsx");
    // LibreOffice stored the ID number as a number, and so a double that no longer holds its last digit.
    const sheet::ReadResult read = sheet::ReadWorkbook(book.toStdString());
    ASSERT_TRUE(sheet::IsRead(read));
    const sheet::Cell& id = std::get<sheet::Workbook>(read).sheets.at(0).rows.at(1)[2];
    ASSERT_EQ(id.kind, sheet::CellKind::Number);

    const auto [done, failed] = import(0, book, 3);
    // A 15-digit number is held whole, and a number field may be as long as it likes.
    EXPECT_EQ(done, QStringList{"导入成功！行(3)"});
    EXPECT_EQ(failed, (QStringList{"导入失败！行(2)" + Refusal("C2", "身份证号"), "导入失败！行(4)" + Refusal("D4", "联系电话")}));
    EXPECT_EQ(server->scalar("SELECT count(*) FROM aa_house WHERE tablecode IN ('N-1', 'N-3')"), "0");
    EXPECT_EQ(server->scalar("SELECT idcard || '|' || phone FROM aa_house WHERE tablecode = 'N-2'"),
              "110101199003074|13800000002");
}

TEST_F(NumberCellsE2E, AChargeItemsSixteenDigitCodeRefusesItsRowInAnXls) {
    const QString book = workbook("items",
                                  "*名称,*编号,单价\n"
                                  "物业费,1234567890123456,2.5\n"
                                  "水费,123456789012345,3\n",
                                  "xls");
    const auto [done, failed] = import(1, book, 2);
    EXPECT_EQ(done, QStringList{"导入成功！行(3)"});
    EXPECT_EQ(failed, QStringList{"导入失败！行(2)" + Refusal("B2", "编号")});
    EXPECT_EQ(server->scalar("SELECT group_concat(tablecode) FROM aa_chargeitem WHERE name IN ('物业费', '水费')"),
              "123456789012345");
}

}  // namespace
