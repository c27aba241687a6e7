#pragma once
// The owner record (业主, table "aa_house", view "v_aa_houseList a", key
// "houseid") and his fixed charge items (固定收费项目, table
// "aa_housechargeitem", view "v_aa_housechargeitemlist a", key
// "housechargeitemid"), as the owner editor shows them and its save compares
// them: every field as the text its control holds.
#include <QString>

namespace qv {

class MemTable;

namespace owner {
inline constexpr const char* kTable = "aa_house";
inline constexpr const char* kView = "v_aa_houseList a";  // the editor and its save
inline constexpr const char* kPickView = "v_aa_houselist";  // the pickers
inline constexpr const char* kKey = "houseid";
inline constexpr const char* kItemTable = "aa_housechargeitem";
inline constexpr const char* kItemView = "v_aa_housechargeitemlist a";
inline constexpr const char* kItemKey = "housechargeitemid";
inline constexpr const char* kItemOrder = "by_chargeitemno asc";
// An empty date control reads so; the save writes NULL for it.
inline constexpr const char* kNoDate = "0000-00-00";
}  // namespace owner

// The owner as the editor's controls hold him. Dates are "yyyy-mm-dd" or
// "0000-00-00" for an empty control; the three numbers are texts as typed
// (the checks repair them before a save); ids are 0 for none.
struct OwnerForm {
    QString name;       // Edit1 业主姓名
    QString namecode;   // Edit2 助记码
    QString tablecode;  // Edit3 门牌号
    QString phone;      // Edit7 联系电话
    int housetypeId = 0;  // Box_Goodstype 类别
    QString housetypeName;
    QString sex = QStringLiteral("男");  // Box_Sex
    QString linkman, wxcode, idcard;  // Edit9, Edit11, Edit12
    QString birthday = QString::fromLatin1(owner::kNoDate);  // Edit_D5
    QString email, qq;                                      // Edit13, Edit14
    int departmentId = 0;  // Box_Department 所属小区
    QString departmentName;
    int housestatusId = 0;  // Box_HouseStatus 物业状态
    QString housestatusName;
    QString rcvdate = QString::fromLatin1(owner::kNoDate);      // Edit_D1 交房日期
    QString zxstartdate = QString::fromLatin1(owner::kNoDate);  // Edit_D2 装修起始
    QString zxenddate = QString::fromLatin1(owner::kNoDate);    // Edit_D3 装修结束
    QString enterdate = QString::fromLatin1(owner::kNoDate);    // Edit_D4 入住日期
    QString htstartdate = QString::fromLatin1(owner::kNoDate);  // Edit_D6 合同起始
    QString htenddate = QString::fromLatin1(owner::kNoDate);    // Edit_D7 合同截止
    QString marea = QStringLiteral("0");   // Edit4 面积
    QString units = QStringLiteral("1");   // Edit5 单元
    QString floors = QStringLiteral("1");  // Edit6 楼层
    QString remark;                        // Memo1
    bool disabled = false;                 // CheckBox1 停用标志 (useflag 1)
};

// A new owner: the defaults with the opener's preset category and area.
OwnerForm NewOwnerForm(int presetTypeId, const QString& presetTypeName, int presetDepartmentId,
                       const QString& presetDepartmentName);

// The current row of a table read from the owner view, each field as its
// text (dates as the server wrote them, "" for NULL, which differs from an
// empty control's "0000-00-00"), ids read as integers with NULL as 0; empty
// texts, 0 and false throughout when there is no row.
OwnerForm LoadedOwner(const MemTable& t);

}  // namespace qv
