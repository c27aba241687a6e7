/*
 * Composes one SQL script that fills an account set with owners and the rows hanging on them. Each
 * insert after the charge items selects from rows stored before it, found by their code prefixes
 * "B-", "CS-F" and "SK-", so the order of the statements matters. One transaction encloses them
 * all, so another connection sees either none of the rows or the whole office.
 */
#include "tests/support/e2e/LookUpData.h"

namespace qv::test {

std::string LargeOfficeSql(int owners) {
    const std::string n = std::to_string(owners);
    const std::string series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") ";
    // The recursive series yields its first row, 1, before its limit is tested, so for 0 owners
    // the insert is left out altogether. Owner 20 becomes "B-000020" with area 80, 21 floors and
    // useflag 1.
    const std::string houses = owners <= 0 ? std::string() : series +
           "INSERT INTO aa_house(tablecode, name, namecode, phone, linkman, departmentid, marea, floors, useflag, "
           "startdate) SELECT printf('B-%06d', i), '测速业主' || i, 'CSYZ' || i, printf('138%08d', i), '联系人' || i, "
           "(SELECT min(departmentid) FROM aa_department), 60 + i % 400, 1 + i % 30, CASE WHEN i % 20 = 0 THEN 1 "
           "ELSE 0 END, '2026-01-01' FROM n;";
    // Receipt numbers and dates follow from the house id: 40 gives "SK-000040-1" and
    // "SK-000040-2", both dated 2026-05-13. The day stays within 1 to 28, so it is valid in every
    // month. Two lines of 100 × 1.5 = 150 add up to the receipt's 300.
    return "BEGIN;" + houses +
           "INSERT INTO aa_chargeitem(name, namecode, tablecode, price, chargeflag, cycleflag, useflag) VALUES "
           "('测速物业费', 'CSWYF', 'CS-F1', 1.5, 0, 1, 0), ('测速水费', 'CSSF', 'CS-F2', 3, 0, 1, 0);"
           "INSERT INTO aa_housechargeitem(houseid, chargeitemid, startdate, price, qty, amt) SELECT h.houseid, "
           "c.chargeitemid, '2026-01-01', 1.5, 100, 150 FROM aa_house h, (SELECT chargeitemid FROM aa_chargeitem "
           "WHERE tablecode LIKE 'CS-F%') c WHERE h.tablecode LIKE 'B-%';" +
           "INSERT INTO ss_sale(billcode, billdate, houseid, opid, departmentid, ys_amt, ss_amt, billstate) SELECT "
           "printf('SK-%06d-%d', h.houseid, k.k), printf('2026-%02d-%02d', 1 + h.houseid % 12, 1 + h.houseid % 28), "
           "h.houseid, 1, h.departmentid, 300, 300, 0 FROM aa_house h, (SELECT 1 AS k UNION ALL SELECT 2) k WHERE "
           "h.tablecode LIKE 'B-%';" +
           "INSERT INTO ss_saledetail(saleid, chargeitemid, qty, price, amt) SELECT s.saleid, c.chargeitemid, 100, "
           "1.5, 150 FROM ss_sale s, (SELECT chargeitemid FROM aa_chargeitem WHERE tablecode LIKE 'CS-F%') c WHERE "
           "s.billcode LIKE 'SK-%';" +
           "INSERT INTO aa_picfile(opid, opdate, referbilltype, refermasterid, referdetailid, defaultflag, bm, "
           "username, filename, filetype, showflag) SELECT 1, '2026-01-01 08:00:00', 0, houseid, houseid, 1, 0, "
           "'门头.jpg', printf('P%08d.jpg', houseid), '.jpg', 1 FROM aa_house WHERE tablecode LIKE 'B-%' AND houseid "
           "% 4 = 0;" +
           "INSERT INTO xt_log(billid, logflag, loginflag, opid, opdate, billcode, opcontent) SELECT saleid, " +
           std::to_string(kLargeOfficeLogFlag) +
           ", 0, 1, '2026-01-01 08:00:00', billcode, '新增收据' FROM ss_sale WHERE billcode LIKE 'SK-%';"
           "COMMIT;";
}

}  // namespace qv::test
