#pragma once
// The staff editor (员工资料): one staff member on the page "基本信息" and
// his rights on the page "权限设置", saved together in one "AA_EditMulit/"
// request. It follows the record editor pattern with these differences:
// three jobs at show time (the record, the rights, the label captions), the
// save through SaveStaff, and the rights grid that keeps its marks and its
// change log across saves for as long as the window is open. Without right
// 0102803 the rights page is hidden and the administrator flag cannot be
// changed.
//
// Opened by the staff directory (新增 with the area of its selected node,
// 修改) and by the code-and-name picker's add button for staff
// (StaffEditors.h). The opener reads RowsChanged after exec().
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTextEdit>

#include "client/basedata/patterns/RecordEditor.h"
#include "client/basedata/staff/RightsMatrix.h"
#include "client/basedata/staff/StaffRecord.h"

class QFrame;

namespace qv {

class ActivityIndicator;
class DateBox;
class PopupEdit;
class RightsGrid;
class TFrm_AA_OneQuery;

class TFrm_AA_StaffEdit1 : public RecordEditor {
    Q_OBJECT
public:
    explicit TFrm_AA_StaffEdit1(QWidget* owner = nullptr);
    ~TFrm_AA_StaffEdit1() override;

    // Set by the opener before exec(): the area a new staff member starts with.
    int PresetDepartmentId = 0;
    QString PresetDepartmentName;

    // ---- top ----
    QWidget* GridPanel1 = nullptr;
    QLineEdit* Edit1 = nullptr;  // 员工姓名 (red)
    QLineEdit* Edit2 = nullptr;  // 助记码
    QLineEdit* Edit3 = nullptr;  // 员工编号 (red; empty on an insert: the server numbers it)
    QLineEdit* Edit4 = nullptr;  // 联系电话
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;  // 基本信息
    QWidget* TabSheet2 = nullptr;  // 权限设置
    // ---- 基本信息 ----
    QWidget* GridPanel2 = nullptr;
    DateBox* Edit_D1 = nullptr;  // 出生日期
    QComboBox* Box_Sex = nullptr;
    QLineEdit* Edit5 = nullptr;  // 籍贯
    QComboBox* Box_EDU = nullptr;  // 学历
    QLineEdit* Edit6 = nullptr;  // 专业
    QLineEdit* Edit7 = nullptr;  // 毕业院校
    QLineEdit* Edit8 = nullptr;  // 职务
    PopupEdit* Box_Department = nullptr;  // 所属小区
    DateBox* Edit_D2 = nullptr;  // 入职日期
    DateBox* Edit_D3 = nullptr;  // 离职日期
    QLineEdit* Edit9 = nullptr;   // 身份证号: leaving it fills the birth date
    QLineEdit* Edit10 = nullptr;  // 邮编
    QLineEdit* Edit11 = nullptr;  // 地址
    QLineEdit* Edit12 = nullptr;  // 微信
    QLineEdit* Edit13 = nullptr;  // 邮箱
    QLineEdit* Edit14 = nullptr;  // QQ
    QTextEdit* Memo1 = nullptr;   // 备注
    QCheckBox* CB_GLY = nullptr;  // 管理员标志
    QCheckBox* CB_ZG = nullptr;   // 主管标志
    QCheckBox* CB_KJ = nullptr;   // 会计标志
    QCheckBox* CB_SKR = nullptr;  // 收款人标志
    QCheckBox* CB_YWY = nullptr;  // 业务员标志
    QCheckBox* CB_LZ = nullptr;   // 离职标志
    QLabel* LB_UpdateLog = nullptr;
    // ---- 权限设置 ----
    RightsGrid* StringGrid1 = nullptr;
    // Shown instead of the grid when the member's rights could not be read.
    QLabel* LB_RightsFailed = nullptr;
    RightsMatrix Rights;   // what the grid shows and what the server holds
    MemTable FDM_Right;    // the member's rights rows; its change log is what the save sends
    HttpClient NHP_Right{30000, 5000};
    // ---- right column ----
    QCheckBox* CB_PDL = nullptr;  // 电脑登陆标志
    QCheckBox* CB_MDL = nullptr;  // 手机登陆标志 (never shown)
    ActivityIndicator* AID_Department = nullptr;
    ActivityIndicator* AID_Right = nullptr;
    ActivityIndicator* AID_Label = nullptr;
    QFrame* PL_OneQuery = nullptr;
    TFrm_AA_OneQuery* Frm_AA_OneQuery1 = nullptr;

    // ShowStaff: the record into the controls, or the defaults of a new member.
    void ShowRecord(bool loaded) override;
    StaffForm Form() const;
    void Edit9Exit();
    // The rights job has shown the loaded marks.
    bool RightsShown() const { return Rights.shown(); }

protected:
    Record RecordInfo() const override;
    void PrepareShow() override;
    bool CheckRecord() override;
    std::function<QString()> PrepareSave() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildRightsPage();
    void ReadRights(int staffId);  // the rights job (job thread)
};

}  // namespace qv
