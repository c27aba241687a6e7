/*
 * Builds the receipt-line table and the grids the tests run on. MakeLineTable defines nine fields,
 * LoadLines fills them by position, and LineColumns describes one column per field in the same
 * order, so a column index here is also a field index. The two fixtures join these as table, then
 * model, then grid, each holding a plain pointer to the one before.
 */
#include "tests/client/platform/widgets/grid/GridFixture.h"

#include <QApplication>

using namespace qv;

namespace gridtest {

const std::vector<LineRow> kLines = {
    {"0101", "张三", 0, 120.50, 6, 1, true}, {"0102", "李四", 1, 80.00, 6, 2, false},
    {"0103", "王五", 0, 200.25, 5, 30, true}, {"0104", "赵六", 2, 15.00, 6, 3, false},
    {"0105", "钱七", 1, 60.00, 6, 4, true},  {"0106", "孙八", 0, 9.75, 0, 0, false},
};

void MakeLineTable(MemTable& t) {
    t.clearFields();
    t.addField("houseno", FieldType::WideString, 20);
    t.addField("name", FieldType::WideString, 40);
    t.addField("chargeflag", FieldType::Int32);
    FieldDef amount;
    amount.name = "amount";
    amount.type = FieldType::Currency;
    t.addField(amount);
    t.addField("billdate", FieldType::Date);
    t.addField("audited", FieldType::Boolean);
    t.addField("remark", FieldType::WideString, 100);
    t.addField("qty", FieldType::Float);
    t.addField("by_chargeitemno", FieldType::WideString, 20);
}

// A second call replaces the rows of the first: the model tests load four rows over these six and
// expect four.
void LoadLines(MemTable& t, const std::vector<LineRow>& rows) {
    t.beginLoad();
    // The values follow the order of the addField calls, so a field added or moved there must be
    // matched here. Remark and by_chargeitemno are null and qty is 1.0; with day 0 the month is
    // ignored and the date is null.
    for (const auto& r : rows)
        t.loadRow({Value{std::string(r.houseNo)}, Value{std::string(r.name)}, Value{int64_t(r.chargeFlag)}, Value{r.amount},
                   r.day ? Value{DateTime::fromParts(2021, r.month, r.day)} : Value{}, Value{r.audited}, Value{}, Value{1.0},
                   Value{}});
    t.endLoad();
}

std::vector<GridColumnSpec> LineColumns() {
    std::vector<GridColumnSpec> cols(9);
    cols[0].field = "houseno";
    cols[0].caption = "门牌号";
    cols[0].width = 70;
    cols[1].field = "name";
    cols[1].caption = "业主姓名";
    cols[1].width = 80;
    cols[2].field = "chargeflag";
    cols[2].caption = "收费类型";
    cols[2].editor = EditorKind::ImageCombo;
    cols[2].width = 90;
    cols[2].imageItems = {{0, "周期性收费", -1}, {1, "计量性收费", -1}, {2, "一次性收费", -1}};
    cols[3].field = "amount";
    cols[3].caption = "金额";
    cols[3].editor = EditorKind::Currency;
    cols[3].decimals = 2;
    cols[3].displayFormat = ",0.00";
    cols[3].footer = {SummaryKind::Sum, SummaryPosition::Footer, ",0.00"};
    cols[3].groupSummary = {SummaryKind::Sum, SummaryPosition::GroupRow, ",0.00"};
    cols[3].width = 90;
    cols[4].field = "billdate";
    cols[4].caption = "开单日期";
    cols[4].editor = EditorKind::Date;
    cols[4].width = 90;
    cols[5].field = "audited";
    cols[5].caption = "已审核";
    cols[5].editor = EditorKind::CheckBox;
    cols[5].width = 55;
    cols[6].field = "remark";
    cols[6].caption = "备注";
    cols[6].editor = EditorKind::Combo;
    cols[6].comboItems = {"已缴清", "部分缴纳"};
    cols[7].field = "qty";
    cols[7].caption = "数量";
    cols[7].editor = EditorKind::Calc;
    cols[7].width = 60;
    cols[8].field = "by_chargeitemno";
    cols[8].caption = "收费编号";
    cols[8].editor = EditorKind::Popup;
    cols[8].popupIndex = 1;
    for (int i = 0; i < 9; ++i) cols[static_cast<size_t>(i)].order = i;
    // Runs once column 0 is filled in, as a summary already set there would be kept. True also
    // asks for the group caption.
    ApplyFirstColumnCaptions(cols, true);
    return cols;
}

GridWithTable::GridWithTable() {
    MakeLineTable(table);
    LoadLines(table);
    model = std::make_unique<MemTableModel>(&table);
    grid = std::make_unique<DataGrid>();
    grid->setShowEditErrors(false);
    grid->setSourceModel(model.get());
    grid->setColumns(LineColumns());
    grid->setFooterVisible(true);
    grid->resize(900, 320);
    grid->show();
    // Lets the pending show and layout events run, so tests find cells at their final places.
    QApplication::processEvents();
}

// The grid points to the model and the model to the table, so they go in that order; the table
// outlives this body.
GridWithTable::~GridWithTable() {
    grid.reset();
    model.reset();
}

// Opening the table without a load leaves it ready for appends with no rows.
EmptyLineGrid::EmptyLineGrid() {
    MakeLineTable(table);
    table.open();
    model = std::make_unique<MemTableModel>(&table);
    grid.setSourceModel(model.get());
    grid.setColumns(LineColumns());
}

}  // namespace gridtest
