#pragma once
// The charge item editor (收费资料): one charge item with its price, kind,
// cycle, formula, tier scheme and apportioning. It follows the record
// editor pattern with these differences: three jobs at show time (the
// category tree, the record and the label captions), the save of
// BuildChargeItemSave, and the item's picture fields never carried into the
// opener's grid. Once an item exists its kind, apportion ratio and meter
// multiplier are fixed: an edit shows them locked and grey.
//
// Opened by the charge item window (新增 with its selected category, 修改),
// by the code-and-name picker's add button for charge items and by the batch
// charge item picker, all through ChargeItemEditors.h.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

#include "client/basedata/patterns/RecordEditor.h"
#include "client/charging/items/ChargeItemRecord.h"

class QFrame;

namespace qv {

class ActivityIndicator;
class PopupEdit;
class TFrm_AA_OneQuery;
class TreeView;

class TFrm_Clt_ChargeitemEdit1 : public RecordEditor {
    Q_OBJECT
public:
    explicit TFrm_Clt_ChargeitemEdit1(QWidget* owner = nullptr);
    ~TFrm_Clt_ChargeitemEdit1() override;

    // Set by the opener before exec(): the category a new item starts with (0 and "" for none).
    int PresetTypeId = 0;
    QString PresetTypeName;

    // ---- top ----
    QWidget* GridPanel1 = nullptr;
    QLineEdit* Edit1 = nullptr;  // 收费名称 (red)
    QLineEdit* Edit2 = nullptr;  // 助记码
    QLineEdit* Edit3 = nullptr;  // 收费编号 (red; empty on an insert: the server numbers it)
    QLineEdit* Edit4 = nullptr;  // 单价
    QTabWidget* PageControl1 = nullptr;
    // ---- 基本信息 ----
    QWidget* GridPanel2 = nullptr;
    PopupEdit* Box_Goodstype = nullptr;  // 类别: the charge category tree
    QComboBox* Box_ChargeFlag = nullptr;   // 收费类型: ChargeFlagNames
    QComboBox* Box_ChargeCycle = nullptr;  // 收费周期: CycleFlagNames
    PopupEdit* Box_Formula = nullptr;      // 收费公式 (red)
    PopupEdit* Box_Steptype = nullptr;     // 阶梯方案
    QComboBox* Box_Chargegt = nullptr;     // 公摊方式: GtFlagNames
    QLineEdit* Edit6 = nullptr;            // 公摊比例
    QLineEdit* Edit10 = nullptr;           // 电表倍率
    QPlainTextEdit* Memo1 = nullptr;       // 备注
    QCheckBox* CheckBox1 = nullptr;        // 停用标志
    QLabel* LB_UpdateLog = nullptr;        // who saved last, and when
    // The labels that turn grey with their locked controls.
    QLabel* LB_ChargeFlag = nullptr;  // "收费类型："
    QLabel* LB_Gtrate = nullptr;      // "公摊比例："
    QLabel* LB_Dfrate = nullptr;      // "电表倍率："
    // ---- indicators of the show-time jobs ----
    ActivityIndicator* AID_Tree = nullptr;
    ActivityIndicator* AID_Label = nullptr;
    // ---- the drop-downs ----
    QFrame* PL_TreeView = nullptr;
    TreeView* TreeView1 = nullptr;
    QToolButton* SpBtClear = nullptr;  // "清空数据"
    QToolButton* SpBtClose = nullptr;  // "退出"
    QFrame* PL_OneQuery = nullptr;
    TFrm_AA_OneQuery* Frm_AA_OneQuery1 = nullptr;

    // The record into the controls (loaded) or the defaults of a new item.
    void ShowChargeItem(bool loaded);
    void ShowRecord(bool loaded) override { ShowChargeItem(loaded); }
    // Kind, apportion ratio and meter multiplier fixed (an existing item) or free.
    void LockFixedParts(bool locked);
    // What the controls hold now.
    ChargeItemForm Form() const;

    void TreeView1Pick();  // double click or Enter in the tree
    void SpBtClearClick();
    void SpBtCloseClick();

protected:
    Record RecordInfo() const override;
    void PrepareShow() override;
    bool CheckRecord() override;
    SaveRequest BuildSaveRequest() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildDropDowns();
};

}  // namespace qv
