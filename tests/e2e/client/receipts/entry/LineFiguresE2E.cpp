// One table of line figures of many digits through the receipt import and through the receipt
// entry, against the real server: the sheet written by the program's own workbook writer and
// imported through the wizard, the same figures typed key by key into the entry's line cells
// and saved. Both read a figure as the server stores it (15 significant digits), so both give
// each line the amount its stored figures give, and both store the same lines.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "client/core/layouts/GridLayouts.h"
#include "client/import/wizard/Clt_InputData1.h"
#include "client/platform/spreadsheet/SheetData.h"
#include "client/platform/spreadsheet/XlsxWriter.h"
#include "common/MemTable.h"
#include "tests/e2e/client/import/wizard/WizardE2E.h"
#include "tests/e2e/client/receipts/entry/EntryFixture.h"
#include "tests/support/client/QStringPrinter.h"
#include "tests/support/client/Screenshot.h"

using namespace qv;
using namespace qv::test;

namespace {

// A line: its charge item, the figures as typed (empty: not typed) and the amount they come to.
struct Figures {
    const char* code;
    const char* name;
    const char* startqty;
    const char* endqty;
    const char* qty;
    const char* price;
    const char* amount;  // two decimals
};

// 入口垃圾费 E66 is charged quantity × price, 入口水费 E65 (meter multiplier 1) the reading
// difference × price. The amounts of the figures as typed, before they are stored, were 0.06,
// 0.06, 0.06, 0.01 and 3.00.
const Figures kLines[] = {
    {"E66", "入口垃圾费", "", "", "3.0000000000000000001", "0.01833333333333333343", "0.05"},  // 3 × 0.0183333333333333
    {"E66", "入口垃圾费", "", "", "1.8333333333333332593", "0.03", "0.05"},
    {"E65", "入口水费", "12.3456789012345678", "15.3456789012345678", "", "0.0183333333333333334", "0.05"},
    {"E66", "入口垃圾费", "", "", "0.33333333333333333", "0.015", "0.00"},
    {"E66", "入口垃圾费", "", "", "2.5", "1.2", "3.00"},
};
constexpr char kTotal[] = "3.15";
constexpr int kHouse = 55;

class LineFiguresE2E : public EntryFixture {
protected:
    void SetUp() override {
        EntryFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(files_.isValid());
        ASSERT_EQ(server->exec("INSERT INTO aa_house(houseid, name, tablecode, linkman, phone, marea, floors, useflag) "
                               "VALUES (55, '周五', 'E-501', '周五', '13800138005', 60, 2, 0)"),
                  "");
        loginCashier();
        if (HasFatalFailure()) return;
        cashierLayoutWithPlainPrices();
    }

    // The cashier's own layout of the lines (aa_stafflvcfg): the shipped one, with 单价 edited as a
    // plain number, as 数量 is; the shipped one takes two decimals, the prices here take twenty.
    void cashierLayoutWithPlainPrices() {
        const std::string staff = scalar("SELECT staffid FROM aa_staff WHERE tablecode = 'C01'");
        MemTable rows;
        LoadLocalGridCfgInto(rows, QStringLiteral("收据查询明细1"), false);
        ASSERT_TRUE(rows.isOpen());
        ASSERT_GT(rows.recordCount(), 0);
        const int price = rows.fieldIndex("s_truecolname");
        const int kind = rows.fieldIndex("d_colproperties");
        for (int r = 0; r < rows.recordCount(); ++r) {
            std::string names = "staffid", values = staff;
            for (int f = 0; f < rows.fieldCount(); ++f) {
                const std::string& name = rows.fieldDef(f).name;
                if (name == "recid") continue;
                std::string v = rows.textAt(r, f);
                if (f == kind && rows.textAt(r, price) == "price") v = "0";
                std::string quoted;
                for (char c : v) quoted += c == '\'' ? std::string("''") : std::string(1, c);
                names += ", " + name;
                values += ", '" + quoted + "'";
            }
            ASSERT_EQ(server->exec("INSERT INTO aa_stafflvcfg(" + names + ") VALUES(" + values + ")"), "");
        }
    }

    // The lines of a stored receipt: item, amount, quantity, price and readings as the server holds them.
    std::string storedLines(const std::string& saleId) {
        return scalar("SELECT group_concat(chargeitemid || ':' || printf('%.2f', amt) || ':' || qty || ':' || price || ':' || "
                      "startqty || ':' || endqty, ' ') FROM (SELECT * FROM ss_saledetail WHERE saleid = " + saleId +
                      " ORDER BY saledetailid)");
    }
    // The amounts of the table as storedLines gives them: "item:amount" in order.
    static std::vector<std::string> Amounts(const std::string& lines) {
        std::vector<std::string> out;
        for (const QString& line : QString::fromStdString(lines).split(u' ', Qt::SkipEmptyParts))
            out.push_back(line.section(u':', 1, 1).toStdString());
        return out;
    }
    static std::vector<std::string> TableAmounts() {
        std::vector<std::string> out;
        for (const Figures& l : kLines) out.push_back(l.amount);
        return out;
    }

    // The sheet as an office keeps it: the figures as text cells, exactly as typed.
    QString workbook() {
        sheet::Workbook book;
        book.sheets.resize(1);
        std::vector<sheet::Row>& rows = book.sheets[0].rows;
        rows.push_back({sheet::Cell::Str("*明细行数"), sheet::Cell::Str("*门牌号"), sheet::Cell::Str("*收费编号"),
                        sheet::Cell::Str("*收费名称"), sheet::Cell::Str("起码"), sheet::Cell::Str("止码"), sheet::Cell::Str("数量"), sheet::Cell::Str("单价")});
        bool first = true;
        for (const Figures& l : kLines) {
            auto text = [](const char* t) { return *t ? sheet::Cell::Str(t) : sheet::Cell::Blank(); };
            rows.push_back({first ? sheet::Cell::Str(std::to_string(std::size(kLines))) : sheet::Cell::Blank(),
                            first ? sheet::Cell::Str("E-501") : sheet::Cell::Blank(), sheet::Cell::Str(l.code),
                            sheet::Cell::Str(l.name), text(l.startqty), text(l.endqty), text(l.qty), text(l.price)});
            first = false;
        }
        const QString path = files_.filePath(QStringLiteral("figures.xlsx"));
        EXPECT_TRUE(sheet::WriteXlsx(book, path.toStdString()).ok());
        return path;
    }

    QTemporaryDir files_;
};

}  // namespace

TEST_F(LineFiguresE2E, TheImportAndTheEntryGiveTheLinesTheAmountsOfTheirStoredFigures) {
    const auto newest = [&] { return scalar("SELECT ifnull(max(saleid), 0) FROM ss_sale WHERE houseid = 55"); };

    // The import: the wizard for receipts with the sheet, mapped by its column names.
    std::string imported;
    {
        TFrm_Clt_InputData1 w;
        w.ImportKind = 3;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        Choose(w, workbook());
        NextToMapping(w);
        ASSERT_EQ(w.PageControl1->currentIndex(), 1);
        ASSERT_EQ(import::FirstMissingMandatory(w.CurrentMapping()), -1) << "the sheet names every mandatory column";
        QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
        ASSERT_EQ(w.PageControl1->currentIndex(), 2);
        ASSERT_TRUE(WaitFor([&] { return RunEnded(w) && Lines(w.ListView3).size() + Lines(w.ListView2).size() == 1; },
                            120000));
        ASSERT_EQ(Lines(w.ListView3), QStringList{QStringLiteral("导入成功！行(1)")}) << Lines(w.ListView2).join(u' ').toStdString();
        imported = newest();
    }
    const std::string importedLines = storedLines(imported);
    EXPECT_EQ(Amounts(importedLines), TableAmounts()) << importedLines;
    EXPECT_EQ(scalar("SELECT printf('%.2f', xm_amt) || '|' || printf('%.2f', t_amt) FROM ss_sale WHERE saleid = " + imported),
              std::string(kTotal) + "|" + kTotal);

    // The entry: each line's item picked in its cell, its figures typed key by key.
    TFrm_AA_ModalAdd1 w;
    w.resize(1100, 700);
    open(w);
    TFrm_SS_SaleInfo1& f = *w.SaleInfo;
    pickHouse(f, kHouse);
    ASSERT_EQ(f.FDM_Detail1.recordCount(), 0);
    QApplication::setActiveWindow(&w);
    for (int row = 0; row < static_cast<int>(std::size(kLines)); ++row) {
        const Figures& l = kLines[row];
        SCOPED_TRACE(row + 1);
        AddLineAndDropItemPicker(f);
        if (HasFatalFailure()) return;
        PickCode(f.Frm_AA_TwoQuery1, QString::fromLatin1(l.code));
        ASSERT_TRUE(WaitFor([&] { return !f.cxGrid2->popupVisible() && f.FDM_Detail1.recordCount() == row + 1; }));
        f.cxGrid2->finishEditing();
        for (const auto& [field, typed] : {std::pair{"startqty", l.startqty}, std::pair{"endqty", l.endqty},
                                           std::pair{"qty", l.qty}, std::pair{"price", l.price}}) {
            if (!*typed) continue;
            TypeIntoCell(f, row, field, QString::fromLatin1(typed));
            if (HasFatalFailure()) return;
        }
        EXPECT_EQ(Cell(f, row, "amt"), QString::fromLatin1(l.amount)) << "shown in the entry";
    }
    EXPECT_EQ(f.Edit20->text(), QString::fromLatin1(kTotal)) << "项目金额";
    SaveShot(&w, QStringLiteral("ModalAdd1_lines_of_many_digits"));
    DoubleClickAt(f.Edit15, f.Edit15->rect().center());
    BoxAnswer refusal;
    refusal.expect();
    QTest::mouseClick(f.BitBtn1, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return refusal.seen || (Idle(&f) && f.Box_House->text().isEmpty()); }));
    ASSERT_FALSE(refusal.seen) << refusal.text.toStdString();
    const std::string entered = newest();
    ASSERT_NE(entered, imported);

    // The same lines stored both ways, with the amounts of the table.
    EXPECT_EQ(storedLines(entered), importedLines);
    EXPECT_EQ(Amounts(storedLines(entered)), TableAmounts());
    EXPECT_EQ(scalar("SELECT printf('%.2f', xm_amt) || '|' || printf('%.2f', t_amt) FROM ss_sale WHERE saleid = " + entered),
              std::string(kTotal) + "|" + kTotal);
}
