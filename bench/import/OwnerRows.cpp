/*
 * Derives every owner row from its number alone, joins rows 1 to N into CSV text and has
 * LibreOffice make the workbook of it. The seed walks the same two name tables that the rows
 * index, so the area and type a row names exist once the seed has run, which must come before the
 * import.
 */
#include "bench/import/OwnerRows.h"

#include <cstdio>

#include "tests/support/client/SofficeCsv.h"

namespace qv::bench {

OwnerRow RowOf(int i) {
    OwnerRow r;
    char buf[64];
    std::snprintf(buf, sizeof buf, "B-%06d", i);
    r.code = buf;
    r.name = "测速业主" + std::to_string(i);
    r.sex = i % 2 ? "男" : "女";
    std::snprintf(buf, sizeof buf, "138%08d", i);
    r.phone = buf;
    // Years run from 1950 to 1999, and the day stops at 28 so that it exists in every month: row
    // 61 gives 1961-02-06.
    std::snprintf(buf, sizeof buf, "19%02d-%02d-%02d", 50 + i % 50, 1 + i % 12, 1 + i % 28);
    r.birthday = buf;
    r.type = i % 3;
    r.area = i % 5;
    // Quarter steps from 60 to 159.75, which a double holds exactly: row 1 has 60.25.
    r.marea = 60 + (i % 400) * 0.25;
    r.units = 1 + i % 6;
    r.floors = 1 + i % 30;
    r.remark = i % 7 ? "" : "一楼带院";
    return r;
}

QString MakeCsv(int rows) {
    QString csv = QStringLiteral("*门牌号,*业主姓名,性别,联系电话,出生日期,类别,所属小区,面积,单元,楼层,备注\n");
    for (int i = 1; i <= rows; ++i) {
        const OwnerRow r = RowOf(i);
        // Fields are joined without quoting, so no value may hold a comma or a line break.
        csv += QString::fromStdString(r.code + "," + r.name + "," + r.sex + "," + r.phone + "," + r.birthday + "," +
                                      kTypes[r.type] + "," + kAreas[r.area] + ",") +
               QString::number(r.marea) + u',' + QString::number(r.units) + u',' + QString::number(r.floors) + u',' +
               QString::fromStdString(r.remark) + u'\n';
    }
    return csv;
}

std::string SeedSql() {
    std::string seed;
    for (const char* a : kAreas) seed += std::string("INSERT INTO aa_department(name, useflag) VALUES('") + a + "', 0);";
    int type = 0;
    for (const char* k : kTypes) {
        const std::string n = std::to_string(++type);
        // The counter keeps the codes distinct: the first type gets CS1 and level code 91.
        seed += std::string("INSERT INTO aa_housetype(parentid, name, tablecode, levelcode) VALUES(-1, '") + k + "', 'CS" +
                n + "', '9" + n + "');";
    }
    return seed;
}

std::optional<QString> OwnerWorkbook(int rows, const QString& dir) {
    if (!qvtest::SofficeAvailable()) {
        std::fprintf(stderr, "soffice is not installed\n");
        return std::nullopt;
    }
    QString why;
    auto book = qvtest::WorkbookFromCsv(dir, QStringLiteral("owners"), MakeCsv(rows).toUtf8(), QStringLiteral("xlsx"), &why);
    if (!book) std::fprintf(stderr, "LibreOffice made no workbook: %s\n", why.toStdString().c_str());
    return book;
}

}  // namespace qv::bench
