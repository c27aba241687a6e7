/*
 * Sorts captions into date, number and text fields, and uses that sorting to find a row's first
 * number cell that a text field cannot take with its digits intact. The refusal walks the mapping
 * in order, finds each mapped field's column by name and measures the cell's double with the digit
 * counter. Apart from the constant caption lists no state is kept.
 */
#include "client/import/logic/ImportCells.h"

#include <charconv>
#include <cmath>

namespace qv::import {

bool IsDateCaption(const QString& caption) {
    static const QStringList dates = {"出生日期", "交房日期", "装修起始", "装修结束", "入住日期", "合同起始",
                                      "合同结束", "开单日期", "起始日期", "截止日期"};
    return dates.contains(caption);
}

bool IsNumberCaption(const QString& caption) {
    static const QStringList numbers = {"面积", "单元", "楼层", "公摊比例", "单价", "电表倍率", "*明细行数",
                                        "起码", "止码", "数量", "金额"};
    return numbers.contains(caption);
}

int SignificantDigits(double value) {
    // Zero counts as one digit; infinity and NaN give 0.
    if (!std::isfinite(value) || value == 0) return value == 0 ? 1 : 0;
    char buf[64];
    // Without a precision to_chars writes the shortest text that reads back, so 88.5 becomes
    // 8.85e+01 and counts 3 digits. The count stops at the e to leave the exponent out.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    if (ec != std::errc()) return 0;
    int digits = 0;
    for (const char* p = buf; p < end && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') ++digits;
    return digits;
}

QString ImpreciseNumberRefusal(const Mapping& mapping, const QStringList& columns, const sheet::Row& row, int rowNo) {
    for (const MappingRow& m : mapping) {
        if (m.column.isEmpty() || IsDateCaption(m.caption) || IsNumberCaption(m.caption)) continue;
        const qsizetype col = columns.indexOf(m.column);
        // A row may be shorter than its heading; a cell beyond its end has nothing to refuse.
        if (col < 0 || col >= static_cast<qsizetype>(row.size())) continue;
        const sheet::Cell& cell = row[static_cast<size_t>(col)];
        // A whole part of more than 15 digits counts too: LibreOffice writes 110101199003074513
        // into .xlsx as 1.10101199003075E+017, whose padding zeros nobody typed.
        if (cell.kind != sheet::CellKind::Number ||
            (SignificantDigits(cell.number) <= 15 && std::fabs(cell.number) < 1e15))
            continue;
        QString caption = m.caption;
        caption.remove(u'*');
        return QStringLiteral("单元格%1（%2）是超过15位有效数字的数值，表格程序已改动了它的末几位数字；"
                              "请将该列的单元格格式设置为文本，重新输入后再导入")
            .arg(QString::fromStdString(sheet::ColumnLetters(static_cast<int>(col))) + QString::number(rowNo),
                 caption);
    }
    return {};
}

}  // namespace qv::import
