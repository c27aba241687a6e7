#pragma once
// The two receipt records as the client reads them from the server's views:
// a header row of "v_ss_sale" and line rows of "v_ss_saledetail". The client
// never stores receipts; these are the field names every receipt window, the
// save, the statistics and the import use, with readers over a table's
// current row (the edit buffer while a row is edited).
//
// Fields whose names begin with "by_" come from joined tables: read, shown
// and copied, never written (the detail save skips them).
#include <QString>
#include <array>
#include <string>
#include <string_view>

namespace qv {

class MemTable;

// ---- readers of a table's current row; none of them throws ----
// A missing field, a null value or no current row read as "", 0 or 0.0; a
// text that is not a number reads as 0.
QString RowText(const MemTable& t, std::string_view field);
int RowInt(const MemTable& t, std::string_view field);
double RowNumber(const MemTable& t, std::string_view field);
// A date field as "yyyy-mm-dd" (the time of day dropped); a text field that
// holds a date the same; any other text as it stands; null "".
QString RowDateText(const MemTable& t, std::string_view field);

// The amount digit columns, position 0 (分) to 13 (仟亿).
inline constexpr std::array<const char*, 14> kDigitColumns = {"f1", "j1", "y1",  "s1",  "b1",  "q1",  "w1",
                                                             "sw1", "bw1", "qw1", "yy1", "sy1", "by1", "qy1"};
// AmountDigitColumn of every position: the currency mark stands just above the
// highest digit; position 13 holds everything above 佰亿.
std::array<QString, 14> DigitColumnTexts(double amount, const QString& amountUnit);
// Writes the 14 digit columns of the current row (those the table has).
void SetDigitColumns(MemTable& t, double amount, const QString& amountUnit);

// Receipt states (billstate).
enum class BillState { Pending = 0, Audited = 1, Voided = 2 };
// "待审核", "已审核", "已作废"; empty for any other code.
QString BillStateName(int billstate);

// ---- the receipt header: table "ss_sale", view "v_ss_sale a" ----
struct ReceiptHeader {
    static constexpr const char* kTable = "ss_sale";
    static constexpr const char* kView = "v_ss_sale a";
    static constexpr const char* kKey = "saleid";
    static constexpr const char* kReadOrder = "saleid asc";

    static constexpr const char* saleid = "saleid";
    static constexpr const char* billcode = "billcode";  // 单据编号
    static constexpr const char* billdate = "billdate";  // 开单日期
    static constexpr const char* billsource = "billsource";
    static constexpr const char* billtype = "billtype";
    static constexpr const char* opid = "opid";
    static constexpr const char* by_op = "by_op";  // 开单人
    static constexpr const char* houseid = "houseid";
    static constexpr const char* by_houseno = "by_houseno";
    static constexpr const char* by_housename = "by_housename";
    static constexpr const char* by_housestatus = "by_housestatus";
    static constexpr const char* by_marea = "by_marea";    // also the formula variable 面积
    static constexpr const char* by_units = "by_units";
    static constexpr const char* by_floors = "by_floors";  // also the formula variable 楼层
    static constexpr const char* by_t_qkamt = "by_t_qkamt";  // 当前欠款
    static constexpr const char* by_t_yjamt = "by_t_yjamt";  // 押金余额
    static constexpr const char* by_t_ysamt = "by_t_ysamt";  // 预交余额
    static constexpr const char* linkman = "linkman";
    static constexpr const char* phone = "phone";
    static constexpr const char* zgid = "zgid";
    static constexpr const char* by_zg = "by_zg";
    static constexpr const char* kjid = "kjid";
    static constexpr const char* by_kj = "by_kj";
    static constexpr const char* skrid = "skrid";
    static constexpr const char* by_skr = "by_skr";
    static constexpr const char* ywyid = "ywyid";
    static constexpr const char* by_ywy = "by_ywy";
    static constexpr const char* departmentid = "departmentid";
    static constexpr const char* by_department = "by_department";
    static constexpr const char* chargetypeid = "chargetypeid";
    static constexpr const char* by_chargetype = "by_chargetype";
    static constexpr const char* sectionid = "sectionid";
    static constexpr const char* by_section = "by_section";
    static constexpr const char* m_remark = "m_remark";
    static constexpr const char* xm_amt = "xm_amt";  // 项目金额
    static constexpr const char* bj_amt = "bj_amt";  // 补交欠款
    static constexpr const char* zn_amt = "zn_amt";  // 滞纳金
    static constexpr const char* t_amt = "t_amt";    // 总金额
    static constexpr const char* dk_amt = "dk_amt";  // 预交抵扣
    static constexpr const char* yh_amt = "yh_amt";  // 优惠金额
    static constexpr const char* ys_amt = "ys_amt";  // 本次应收
    static constexpr const char* ss_amt = "ss_amt";  // 本次实收
    static constexpr const char* cnamt = "cnamt";    // ss_amt in capital words
    static constexpr const char* billstate = "billstate";
    static constexpr const char* printqty = "printqty";
    static constexpr const char* dj_smsqty = "dj_smsqty";
    static constexpr const char* dj_smsdate = "dj_smsdate";
    static constexpr const char* empdate = "empdate";
    static constexpr const char* zfdate = "zfdate";

    // Readers over the current row of a table read from the view.
    explicit ReceiptHeader(const MemTable& row) : t(row) {}
    int saleId() const { return RowInt(t, saleid); }
    QString billCode() const { return RowText(t, billcode); }
    QString billDate() const { return RowDateText(t, billdate); }
    int billType() const { return RowInt(t, billtype); }
    int opId() const { return RowInt(t, opid); }
    int houseId() const { return RowInt(t, houseid); }
    QString houseNo() const { return RowText(t, by_houseno); }
    QString houseName() const { return RowText(t, by_housename); }
    QString linkMan() const { return RowText(t, linkman); }
    QString phoneText() const { return RowText(t, phone); }
    int supervisorId() const { return RowInt(t, zgid); }
    int accountantId() const { return RowInt(t, kjid); }
    int cashierId() const { return RowInt(t, skrid); }
    int salespersonId() const { return RowInt(t, ywyid); }
    int departmentId() const { return RowInt(t, departmentid); }
    int chargeTypeId() const { return RowInt(t, chargetypeid); }
    int sectionId() const { return RowInt(t, sectionid); }
    QString remark() const { return RowText(t, m_remark); }
    double itemAmount() const { return RowNumber(t, xm_amt); }
    double arrearsPaid() const { return RowNumber(t, bj_amt); }
    double lateFee() const { return RowNumber(t, zn_amt); }
    double total() const { return RowNumber(t, t_amt); }
    double prepaidUsed() const { return RowNumber(t, dk_amt); }
    double discount() const { return RowNumber(t, yh_amt); }
    double amountDue() const { return RowNumber(t, ys_amt); }
    double amountReceived() const { return RowNumber(t, ss_amt); }
    int billState() const { return RowInt(t, billstate); }
    int printQty() const { return RowInt(t, printqty); }
    int smsQty() const { return RowInt(t, dj_smsqty); }

    const MemTable& t;
};

// ---- the receipt line: table "ss_saledetail", view "v_ss_saledetail a" ----
struct ReceiptLine {
    static constexpr const char* kTable = "ss_saledetail";
    static constexpr const char* kView = "v_ss_saledetail a";
    static constexpr const char* kKey = "saledetailid";
    static constexpr const char* kReadOrder = "saledetailid asc";        // lines of the receipt
    static constexpr const char* kCopyReadOrder = "by_chargeitemno asc";  // lines copied from another receipt

    static constexpr const char* saledetailid = "saledetailid";
    static constexpr const char* saleid = "saleid";
    static constexpr const char* chargeitemid = "chargeitemid";
    static constexpr const char* housechargeitemid = "housechargeitemid";
    static constexpr const char* by_chargeitemno = "by_chargeitemno";
    static constexpr const char* by_chargeitemname = "by_chargeitemname";
    static constexpr const char* by_chargeflag = "by_chargeflag";  // charge kind 0 to 5
    static constexpr const char* by_cycleflag = "by_cycleflag";    // cycle or unit 0 to 11
    static constexpr const char* by_dfrate = "by_dfrate";          // meter multiplier
    static constexpr const char* by_gtflag = "by_gtflag";          // apportion method (shown only)
    static constexpr const char* by_gtrate = "by_gtrate";          // apportion rate (kind 5)
    static constexpr const char* by_stepid = "by_stepid";          // tier scheme, 0 = none
    static constexpr const char* by_calcformula = "by_calcformula";
    static constexpr const char* startdate = "startdate";
    static constexpr const char* enddate = "enddate";
    static constexpr const char* startqty = "startqty";
    static constexpr const char* endqty = "endqty";
    static constexpr const char* qty = "qty";
    static constexpr const char* price = "price";
    static constexpr const char* amt = "amt";
    static constexpr const char* d_remark = "d_remark";
    // Not a column of the view: the amount the line computation last wrote
    // into the row, or the row was read with. A shared-energy line is
    // apportioned only when its amt differs from it (see LineComputation.h).
    // Its name holds "by_", so no save ever sends it.
    static constexpr const char* by_keptamt = "by_keptamt";
    // Not a column of the view either: 1 when the shared-energy amount the
    // computation last wrote came from the line's base amount (quantity ×
    // price, or the formula), so the next post computes it from there again.
    static constexpr const char* by_gtbase = "by_gtbase";

    // Charge kinds (by_chargeflag).
    static constexpr int kPeriodic = 0, kMetered = 1, kOneOff = 2, kPrepaidFee = 3, kDeposit = 4, kSharedEnergy = 5;
    // Cycles that give a period end (by_cycleflag).
    static constexpr int kDay = 0, kMonth = 1, kQuarter = 2, kYear = 3;

    explicit ReceiptLine(const MemTable& row) : t(row) {}
    int saleDetailId() const { return RowInt(t, saledetailid); }
    int chargeItemId() const { return RowInt(t, chargeitemid); }
    QString chargeItemNo() const { return RowText(t, by_chargeitemno); }
    QString chargeItemName() const { return RowText(t, by_chargeitemname); }
    int chargeFlag() const { return RowInt(t, by_chargeflag); }
    int cycleFlag() const { return RowInt(t, by_cycleflag); }
    double meterRate() const { return RowNumber(t, by_dfrate); }
    double apportionRate() const { return RowNumber(t, by_gtrate); }
    int stepId() const { return RowInt(t, by_stepid); }
    QString calcFormula() const { return RowText(t, by_calcformula); }
    QString startDate() const { return RowDateText(t, startdate); }
    QString endDate() const { return RowDateText(t, enddate); }
    double startQty() const { return RowNumber(t, startqty); }
    double endQty() const { return RowNumber(t, endqty); }
    double quantity() const { return RowNumber(t, qty); }
    double unitPrice() const { return RowNumber(t, price); }
    double amount() const { return RowNumber(t, amt); }
    QString note() const { return RowText(t, d_remark); }

    const MemTable& t;
};

}  // namespace qv
