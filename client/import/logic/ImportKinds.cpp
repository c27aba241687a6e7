/*
 * Holds the fixed tables of the import kinds and derives from them the template workbook, the
 * first mapping and the check for mandatory fields. MappingCaptions is the root: its list gives
 * the template's headings and sample cells, and BuildMapping makes one mapping row per caption in
 * the same order. MappingColumns supplies the sheet's side of that mapping, and
 * FirstMissingMandatory then tests the result.
 */
#include "client/import/logic/ImportKinds.h"

#include "client/core/session/Globals.h"
#include "client/import/logic/ImportCells.h"
#include "client/platform/spreadsheet/SheetReader.h"

namespace qv::import {

// The pointer leads into a static table and stays valid until the program ends. RunAvailable and
// TemplatePath both rest on the nullptr for an unknown kind.
const KindInfo* FindKind(int kind) {
    static const std::vector<KindInfo> kinds = {
        {kOwnersKind, QStringLiteral("业主资料"), QStringLiteral("导入业主资料"), QStringLiteral("0101203"),
         QStringLiteral("业主资料导入模板.xls")},
        {kChargeItemsKind, QStringLiteral("收费项目资料"), QStringLiteral("导入收费项目资料"), QStringLiteral("0100803"),
         QStringLiteral("收费项目导入模板.xls")},
        {kReceiptsKind, QStringLiteral("收据资料"), QStringLiteral("导入收据资料"), QStringLiteral("0101503"),
         QStringLiteral("收据资料导入模板.xls")},
    };
    for (const auto& k : kinds)
        if (k.kind == kind) return &k;
    return nullptr;
}

QStringList MappingCaptions(int kind) {
    switch (kind) {
    case kOwnersKind:
        return {"*门牌号", "*业主姓名", "性别",     "联系人",   "联系电话", "微信",     "QQ",       "E_Mail",
                "身份证号", "出生日期", "类别",     "所属小区", "物业状态", "交房日期", "装修起始", "装修结束",
                "入住日期", "合同起始", "合同结束", "面积",     "单元",     "楼层",     "备注"};
    case kChargeItemsKind:
        return {"*编号", "*名称", "类别", "收费类型", "收费周期", "收费公式", "阶梯方案", "公摊方式", "公摊比例", "单价",
                "电表倍率", "备注"};
    // The order matters here: ReceiptImportRun::Open takes the row count from the first mapping
    // row, so *明细行数 must stay in front.
    case kReceiptsKind:
        return {"*明细行数", "单据编号", "开单日期", "开单人", "*门牌号", "业主姓名", "联系人", "联系电话", "主管",
                "会计", "收款人", "业务员", "所属小区", "收款方式", "收费区间", "备注", "*收费编号", "*收费名称",
                "起始日期", "截止日期", "起码", "止码", "数量", "单价", "金额", "说明"};
    default: return {};
    }
}

bool RunAvailable(int kind) { return FindKind(kind) != nullptr; }

QString TemplatePath(int kind) {
    const KindInfo* k = FindKind(kind);
    return k ? gExeDir + QStringLiteral("/Template/") + k->templateFile : QString();
}

namespace {

// Tries dates, then numbers, then texts, matching the caption with its "*". A caption found in
// none of them, such as 主管, gets a blank cell.
sheet::Cell SampleCell(const QString& caption) {
    using sheet::Cell;
    if (IsDateCaption(caption)) return Cell::Day(DateTime::fromParts(2024, 1, 1));
    static const std::vector<std::pair<const char*, double>> numbers = {
        {"面积", 88.5}, {"单元", 1},    {"楼层", 6},    {"公摊比例", 1}, {"单价", 2.5}, {"电表倍率", 1},
        {"*明细行数", 1}, {"起码", 0}, {"止码", 0},   {"数量", 12},    {"金额", 30}};
    for (const auto& [name, v] : numbers)
        if (caption == QString::fromUtf8(name)) return Cell::Num(v);
    // Phone and ID numbers are text cells here; as number cells an 18-digit ID would be refused by
    // ImpreciseNumberRefusal.
    static const std::vector<std::pair<const char*, const char*>> texts = {
        {"*门牌号", "A-101"},     {"*业主姓名", "张三"},    {"业主姓名", "张三"},       {"性别", "男"},
        {"联系人", "张三"},       {"联系电话", "13800000000"}, {"微信", "zhangsan"},     {"QQ", "10001"},
        {"E_Mail", "zhangsan@example.com"}, {"身份证号", "110101199001010011"}, {"类别", "住宅"},
        {"所属小区", "东区"},     {"物业状态", "已入住"},   {"备注", "示例"},           {"*编号", "SF001"},
        {"*名称", "物业管理费"},  {"收费类型", "周期性收费"}, {"收费周期", "月"},       {"收费公式", ""},
        {"阶梯方案", ""},         {"公摊方式", "按户公摊"}, {"单据编号", ""},           {"开单人", ""},
        {"收款方式", "现金"},     {"*收费编号", "SF001"},   {"*收费名称", "物业管理费"}, {"说明", "示例"}};
    for (const auto& [name, v] : texts)
        if (caption == QString::fromUtf8(name)) return *v ? Cell::Str(v) : Cell::Blank();
    return Cell::Blank();
}

}  // namespace

// An unknown kind has no captions and so yields a sheet of two empty rows.
sheet::Workbook BuildImportTemplate(int kind) {
    sheet::Workbook book;
    sheet::Sheet s;
    s.name = "Sheet1";
    std::vector<sheet::Cell> heading, sample;
    for (const QString& caption : MappingCaptions(kind)) {
        heading.push_back(sheet::Cell::Str(caption.toStdString(), true));
        sample.push_back(SampleCell(caption));
        s.columnWidthsPx.push_back(100);
    }
    s.rows = {heading, sample};
    book.sheets.push_back(s);
    return book;
}

QStringList MappingColumns(const sheet::Sheet& sheet) {
    const std::vector<std::string> names = sheet::HeadingNames(sheet);
    // One flag per heading name; the scan below includes the heading row, so a heading alone is
    // enough to set it.
    std::vector<bool> used(names.size(), false);
    for (const sheet::Row& row : sheet.rows)
        row.forEachCell([&](size_t col, const sheet::Cell& cell) {
            // Cells beyond the last heading name are ignored, and a column already marked is not
            // converted to text again.
            if (col < used.size() && !used[col])
                used[col] = !QString::fromStdString(sheet::CellText(cell)).trimmed().isEmpty();
        });
    QStringList out;
    for (size_t c = 0; c < names.size(); ++c)
        if (used[c]) out << QString::fromStdString(names[c]);
    return out;
}

Mapping BuildMapping(int kind, const QStringList& columns) {
    Mapping m;
    for (const QString& caption : MappingCaptions(kind)) {
        MappingRow row{caption, {}};
        for (const QString& c : columns) {
            // The sheet may omit the caption's star but not add one: 门牌号 matches *门牌号, while *性别
            // does not match 性别. The first match in column order wins.
            if (c == caption || QStringLiteral("*") + c == caption) {
                row.column = c;
                break;
            }
        }
        m.push_back(row);
    }
    return m;
}

int FirstMissingMandatory(const Mapping& mapping) {
    // Returns an index into the mapping, so 0 means the first row is missing and only -1 means
    // complete.
    for (size_t i = 0; i < mapping.size(); ++i)
        if (mapping[i].caption.contains(u'*') && mapping[i].column.isEmpty()) return static_cast<int>(i);
    return -1;
}

}  // namespace qv::import
