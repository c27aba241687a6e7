#pragma once
// Taking a picked row of the code-and-name picker, without its widgets: the
// charge item written into a line (a receipt line or an owner's fixed charge
// item), the company of a line, the owner's header values, and the receipt
// lines rebuilt from the owner's fixed charge items. Values are copied as
// text, read from the source field and written into the line's field of the
// same meaning; a field the line table lacks is left out.
//
// The lines table is the host's: the receipt entry's lines (each post runs
// its line computation in beforePost) or the owner editor's fixed items.
#include <QString>
#include <array>

namespace qv {

class MemTable;

// The receipt line fields the picks write (those of the receipt entry's lines).
namespace line {
inline constexpr const char* chargeitemid = "chargeitemid";
inline constexpr const char* by_chargeitemno = "by_chargeitemno";
inline constexpr const char* by_chargeitemname = "by_chargeitemname";
inline constexpr const char* d_remark = "d_remark";
inline constexpr const char* by_chargeflag = "by_chargeflag";
inline constexpr const char* by_cycleflag = "by_cycleflag";
inline constexpr const char* startdate = "startdate";
inline constexpr const char* enddate = "enddate";
inline constexpr const char* startqty = "startqty";
inline constexpr const char* endqty = "endqty";
inline constexpr const char* qty = "qty";
inline constexpr const char* price = "price";
inline constexpr const char* by_stepid = "by_stepid";
inline constexpr const char* by_gtflag = "by_gtflag";
inline constexpr const char* by_gtrate = "by_gtrate";
inline constexpr const char* by_dfrate = "by_dfrate";
inline constexpr const char* by_calcformula = "by_calcformula";
}  // namespace line

// The current row of the lines table (appended when the table is empty)
// takes the charge item of row `row` of `items` (a "v_aa_chargeitemlist"
// read): id, code, name, kind, cycle, today's date as start, readings 0,
// quantity 1, its price, tier scheme, apportion values and formula; then the
// row is posted. A row of -1 (an empty list) writes empty texts for the
// item's fields and the start, readings and quantity as above. A post the
// host refuses throws (the row stays in edit state).
void WriteChargeItemLine(MemTable& lines, const MemTable& items, int row, const QString& today);
// The company kind: companyid (as an integer) and kh_name, then posted.
void WriteCompanyLine(MemTable& lines, const MemTable& companies, int row);

// What an owner pick takes from a row of "v_aa_houselist".
struct OwnerPick {
    QString houseNo;  // tablecode: the target's text
    int houseId = 0;  // the target's tag
    QString name, linkman, phone;
    int departmentId = 0;
    QString department;  // by_department: the area box is set only when it is not empty
    // 物业状态, 面积, 单元, 楼层, 当前欠款, 押金余额, 预交余额.
    std::array<QString, 7> info;
};
OwnerPick OwnerPickOf(const MemTable& owners, int row);

// Every line deleted, then one line per charge item of the owner's fixed
// items (in their order, "by_chargeitemno asc"): a second item of a charge
// item already taken adds its quantity to that line and changes nothing
// else; a new line continues where the item's last charge ended (start and
// end date both its enddate, or its startdate alone when it has no enddate;
// both readings its endqty). Each line is posted as it is made. A post the
// host refuses cancels that line and throws: the lines posted before stay.
// The table tells its grid nothing until the end, however it ends. A closed
// fixed-item table (a failed read) leaves no lines.
void RebuildOwnerLines(MemTable& lines, const MemTable& fixedItems);

}  // namespace qv
