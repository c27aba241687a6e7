#pragma once
// The staff record (员工, table "aa_staff", view "v_aa_stafflist a", key
// "staffid") as the staff editor shows it and its save compares it: every
// field as the text its control holds, the eight flags as booleans. A staff
// member is also an operator: his rights are rows of "xt_authoritydetail".
#include <QString>
#include <QStringList>

namespace qv {

class MemTable;

namespace staff {
inline constexpr const char* kTable = "aa_staff";
inline constexpr const char* kView = "v_aa_stafflist a";
inline constexpr const char* kKey = "staffid";
inline constexpr const char* kRightsTable = "xt_authoritydetail";
inline constexpr const char* kRightsKey = "authoritydetailid";
inline constexpr const char* kLayoutName = "员工目录主项";
// An empty date control reads so; the save writes NULL for it.
inline constexpr const char* kNoDate = "0000-00-00";
// Rights the editor itself checks.
inline constexpr const char* kRightAdd = "0100403";
inline constexpr const char* kRightEdit = "0100404";
inline constexpr const char* kRightRightsSetting = "0102803";
}  // namespace staff

// The choices of 学历 (any other text may be typed).
QStringList StaffEducations();
// The choices of 性别.
QStringList StaffSexes();

struct StaffForm {
    QString name;       // Edit1 员工姓名
    QString namecode;   // Edit2 助记码
    QString tablecode;  // Edit3 员工编号 (empty on an insert: the server numbers it)
    QString phone;      // Edit4 联系电话
    QString birthday = QString::fromLatin1(staff::kNoDate);  // Edit_D1
    QString sex;        // Box_Sex
    QString place;      // Edit5 籍贯
    QString education;  // Box_EDU
    QString professional, school, job;  // Edit6, Edit7, Edit8
    int departmentId = 0;  // Box_Department 所属小区, 0 for none
    QString departmentName;
    QString entrydate = QString::fromLatin1(staff::kNoDate);  // Edit_D2
    QString leavedate = QString::fromLatin1(staff::kNoDate);  // Edit_D3
    QString idcard, zip, adr, wxcode, email, qq;  // Edit9 … Edit14
    QString remark;                               // Memo1
    bool left = false;          // CB_LZ 离职标志 (useflag)
    bool desktopLogin = false;  // CB_PDL (loginflag_p)
    bool mobileLogin = false;   // CB_MDL (loginflag_m)
    bool admin = false;         // CB_GLY (gly_flag)
    bool supervisor = false;    // CB_ZG (zg_flag)
    bool accountant = false;    // CB_KJ (kj_flag)
    bool cashier = true;        // CB_SKR (sk_flag): a new member takes receipts
    bool salesperson = false;   // CB_YWY (ywy_flag)
};

// A new staff member: the defaults with the opener's preset area.
StaffForm NewStaffForm(int presetDepartmentId, const QString& presetDepartmentName);

// The current row of a table read from the staff view: texts as the server
// wrote them ("" for NULL, which differs from an empty date control's
// "0000-00-00"), the area id with NULL as 0, the flags as booleans; empty and
// false throughout when there is no row.
StaffForm LoadedStaff(const MemTable& t);


}  // namespace qv
