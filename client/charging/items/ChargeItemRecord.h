#pragma once
// The charge item (收费项目, table "aa_chargeitem", read through the view
// "v_aa_chargeitemlist a", key "chargeitemid") as its editor shows it, the
// checks and number repairs before a save, and the save request: an insert
// of the fields in their fixed order (an empty code numbered by the server)
// or an update of the changed fields with the update stamp.
#include <QString>

#include "client/basedata/patterns/SaveRequest.h"

namespace qv {

class MemTable;

namespace chargeitem {
inline constexpr const char* kTable = "aa_chargeitem";
inline constexpr const char* kView = "v_aa_chargeitemlist a";  // reads of the editor and the list
inline constexpr const char* kReloadView = "v_aa_chargeitemlist";
inline constexpr const char* kKey = "chargeitemid";
inline constexpr const char* kGrid = "收费项目主项";  // the list's columns and the editor's labels
inline constexpr const char* kAddRight = "0100703";
inline constexpr const char* kEditRight = "0100704";
}  // namespace chargeitem

// What the editor's controls hold. Numbers are texts as typed (the checks
// repair them before a save); ids are 0 for none; the three kinds are the
// item indexes of their combo boxes.
struct ChargeItemForm {
    QString name;       // Edit1 收费名称
    QString namecode;   // Edit2 助记码
    QString tablecode;  // Edit3 收费编号 (empty on an insert: the server numbers it)
    QString price = QStringLiteral("0");  // Edit4 单价
    int typeId = 0;     // Box_Goodstype 类别
    QString typeName;
    int chargeflag = 0;  // Box_ChargeFlag 收费类型
    int cycleflag = 1;   // Box_ChargeCycle 收费周期 (月)
    int formulaId = 0;   // Box_Formula 收费公式
    QString formulaText;
    int stepId = 0;      // Box_Steptype 阶梯方案
    QString stepName;
    int gtflag = 0;      // Box_Chargegt 公摊方式
    QString gtrate = QStringLiteral("1");  // Edit6 公摊比例
    QString dfrate = QStringLiteral("1");  // Edit10 电表倍率
    QString remark;      // Memo1 备注
    bool disabled = false;  // CheckBox1 停用标志 (useflag 1)
};

// A new item: the defaults with the opener's preset category.
ChargeItemForm NewChargeItemForm(int presetTypeId, const QString& presetTypeName);
// The current row of a table read from the view; empty texts and 0 without a row.
ChargeItemForm LoadedChargeItem(const MemTable& t);

// 单价: the trimmed text when it is a number and not negative (negative ones
// too when allowNegative), else "0".
QString RepairedPrice(const QString& text, bool allowNegative);
// 公摊比例 and 电表倍率: the trimmed text when it is a number, else "1".
QString RepairedRate(const QString& text);

// The checks in the editor's order: the trimmed name must not be empty; on
// an update the trimmed code must not be empty; then the three numbers are
// repaired (the controls take the repaired texts).
struct ChargeItemCheck {
    enum class Stop { None, Name, Code };
    Stop stop = Stop::None;
    QString message;
    bool repaired = false;
    QString price, gtrate, dfrate;
};
ChargeItemCheck CheckChargeItem(bool updating, const ChargeItemForm& form, bool allowNegative);

// Today, now and the operator written with every save.
using ChargeItemStamp = SaveStamp;

// saveAction 0 or 1 inserts, 2 updates item editId. An update always sends
// at least the stamp: it never answers "nothing changed".
SaveRequest BuildChargeItemSave(int saveAction, const ChargeItemForm& form, const ChargeItemForm& loaded, int editId,
                                const ChargeItemStamp& stamp);

}  // namespace qv
