#pragma once
// What the receipt tests against the real server share: the rows the client's golden bodies
// name, seeded straight into the account set's file, and the client's value lists taken apart.
#include <string>
#include <vector>

#include "tests/e2e/server/E2eFixture.h"
#include "tests/server/support/ReceiptBodies.h"

namespace qv::test {

// The ids of the golden bodies (their README): house 1, staff 2 to 5, area 1, charge items 1 and
// 2; payment method and section 1 come with every new account set. Also house 2 in area 2.
inline std::vector<std::string> ReceiptSeedSql() {
    return {
        "INSERT INTO aa_department(departmentid, name, billmark, useflag) VALUES(1, '东区', 'DQ', 0), "
              "(2, '西区', 'XQ', 0)",
        "INSERT INTO aa_staff(staffid, name, namecode, tablecode, useflag, loginflag_p, zg_flag, kj_flag, sk_flag, "
              "ywy_flag) VALUES(2, '主管甲', '', 'Z1', 0, 0, 1, 0, 0, 0), (3, '会计乙', '', 'K1', 0, 0, 0, 1, 0, 0), "
              "(4, '收款丙', '', 'S1', 0, 0, 0, 0, 1, 0), (5, '业务丁', '', 'Y1', 0, 0, 0, 0, 0, 1)",
        "INSERT INTO aa_house(houseid, name, tablecode, useflag, departmentid, marea, units, floors) VALUES"
              "(1, '张三', 'A101', 0, 1, 88.5, 1, 3), (2, '李四', 'B201', 0, 2, 60, 2, 5)",
        "INSERT INTO aa_calcformula(calcformulaid, name, useflag) VALUES(1, '面积*单价', 0)",
        "INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, price, chargeflag, cycleflag, calcformulaid, "
              "dfrate, gtrate, useflag) VALUES(1, '物业费', 'SF001', 2, 0, 1, 1, 1, 1, 0), "
              "(2, '水费', 'SF002', 3.5, 1, 4, NULL, 1, 1, 0)"};
}

// The texts of a client's column list.
inline std::vector<std::string> ListNames(const std::string& list) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= list.size()) {
        const size_t comma = list.find(',', from);
        out.push_back(list.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

// The values of a client's value list as texts: quotes removed, doubled quotes single.
inline std::vector<std::string> ListValues(const std::string& list) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (size_t i = 0; i < list.size(); ++i) {
        const char ch = list[i];
        if (quoted) {
            if (ch == '\'' && i + 1 < list.size() && list[i + 1] == '\'') {
                cur += '\'';
                ++i;
            } else if (ch == '\'') {
                quoted = false;
            } else {
                cur += ch;
            }
        } else if (ch == '\'') {
            quoted = true;
        } else if (ch == ',') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    out.push_back(cur);
    return out;
}

}  // namespace qv::test
