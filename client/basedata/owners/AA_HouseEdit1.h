#pragma once
// The owner editor (业主资料): one owner with his house data on the page
// "基本信息" and his fixed charge items on the page "固定收费项目", saved
// together in one "AA_EditMulit/" request. It follows the record editor
// pattern with these differences: four jobs at show time (the record, the
// category tree, the fixed items and the label captions), the save through
// SaveHouse, the fixed items read again (empty) after a save-and-new, and
// the owner's picture fields never carried into the opener's grid.
//
// Opened by the owner directory (新增 with the presets of its selected
// category and area, 修改) and by the code-and-name picker's add button for
// owners (OwnerEditors.h). The opener reads RowsChanged after exec().
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

#include "client/basedata/owners/OwnerRecord.h"
#include "client/basedata/patterns/RecordEditor.h"

class QFrame;

namespace qv {

class ActivityIndicator;
class DateBox;
class MemTableModel;
class PopupEdit;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;
class TreeView;

class TFrm_AA_HouseEdit1 : public RecordEditor {
    Q_OBJECT
public:
    explicit TFrm_AA_HouseEdit1(QWidget* owner = nullptr);
    ~TFrm_AA_HouseEdit1() override;

    // Set by the opener before exec(): what a new owner starts with.
    int PresetTypeId = 0;  // category, 0 for none
    QString PresetTypeName;
    int PresetDepartmentId = 0;  // residential area, 0 for none
    QString PresetDepartmentName;

    // ---- top ----
    QWidget* GridPanel1 = nullptr;
    QLineEdit* Edit1 = nullptr;  // 业主姓名 (red)
    QLineEdit* Edit2 = nullptr;  // 助记码
    QLineEdit* Edit3 = nullptr;  // 门牌号 (red; empty on an insert: the server numbers it)
    QLineEdit* Edit7 = nullptr;  // 联系电话 (red)
    QTabWidget* PageControl1 = nullptr;
    // ---- 基本信息 ----
    QWidget* GridPanel2 = nullptr;
    PopupEdit* Box_Goodstype = nullptr;  // 类别: the owner category tree
    QComboBox* Box_Sex = nullptr;        // 男, 女, 未知
    QLineEdit* Edit9 = nullptr;          // 联系人
    QLineEdit* Edit11 = nullptr;         // 微信
    QLineEdit* Edit12 = nullptr;         // 身份证号: leaving it fills the birth date
    DateBox* Edit_D5 = nullptr;          // 出生日期
    QLineEdit* Edit13 = nullptr;         // 邮箱
    QLineEdit* Edit14 = nullptr;         // QQ
    PopupEdit* Box_Department = nullptr;   // 所属小区
    PopupEdit* Box_HouseStatus = nullptr;  // 物业状态
    DateBox* Edit_D1 = nullptr;  // 交房日期
    DateBox* Edit_D2 = nullptr;  // 装修起始
    DateBox* Edit_D3 = nullptr;  // 装修结束
    DateBox* Edit_D4 = nullptr;  // 入住日期
    DateBox* Edit_D6 = nullptr;  // 合同起始
    DateBox* Edit_D7 = nullptr;  // 合同截止
    QLineEdit* Edit4 = nullptr;  // 面积
    QLineEdit* Edit5 = nullptr;  // 单元
    QLineEdit* Edit6 = nullptr;  // 楼层
    QPlainTextEdit* Memo1 = nullptr;  // 备注
    QCheckBox* CheckBox1 = nullptr;   // 停用标志
    QLabel* LB_UpdateLog = nullptr;   // who saved last, and when
    // ---- 固定收费项目 ----
    QToolButton* SpeedButton1 = nullptr;  // "添加(&A)"
    QToolButton* SpeedButton3 = nullptr;  // "删除(&D)"
    DataGrid* cxGrid2 = nullptr;          // the fixed items (cxGDBTV_D1)
    MemTable FDM_Detail1;                 // the fixed items; its change log is what the save sends
    HttpClient NHP_Detail1{30000, 5000};
    // ---- indicators of the show-time jobs ----
    ActivityIndicator* AID_Tree = nullptr;
    ActivityIndicator* AID_Price = nullptr;
    ActivityIndicator* AID_Label = nullptr;
    // ---- the drop-downs ----
    QFrame* PL_TreeView = nullptr;
    TreeView* TreeView1 = nullptr;
    QToolButton* SpBtClear = nullptr;  // "清空数据"
    QToolButton* SpBtClose = nullptr;  // "退出"
    QFrame* PL_OneQuery = nullptr;
    TFrm_AA_OneQuery* Frm_AA_OneQuery1 = nullptr;
    QFrame* PL_TwoQuery = nullptr;
    TFrm_AA_TwoQuery* Frm_AA_TwoQuery1 = nullptr;

    void ShowRecord(bool loaded) override;
    // The kind and cycle names of the two image-combo columns.
    void SetDetailComboItems();
    // What the controls hold now.
    OwnerForm Form() const;

    void SpeedButton1Click();  // a new fixed item, its 收费编号 cell open
    void SpeedButton3Click();  // the current fixed item deleted after asking
    void Edit12Exit();
    void TreeView1Pick();      // double click or Enter in the tree
    void SpBtClearClick();
    void SpBtCloseClick();

    // A read of the fixed items is running (they cannot be changed meanwhile).
    bool DetailsLoading() const { return detailsLoading_; }

protected:
    Record RecordInfo() const override;
    void PrepareShow() override;
    bool CheckRecord() override;
    std::function<QString()> PrepareSave() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildDetailGrid();
    void BuildDropDowns();
    // Job thread: the fixed items of `houseId` into FDM_Detail1 (0: none,
    // only the fields), writable, with the grid held and AID_Price turning.
    void ReadDetails(int houseId);
    void ShowDetailsBusy(bool on);

    MemTableModel* detailModel_ = nullptr;
    bool detailsLoading_ = false;
};

}  // namespace qv
