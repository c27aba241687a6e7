#pragma once
// The filter panel both receipt statistics windows carry on their left: three
// pages of criteria (tick box, caption, input), 全勾 and 全清 over all three
// pages, and 统计, which the window connects. The picker boxes are filled by
// their pickers only; a pick never ticks a box.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include "client/receipts/stats/StatsCondition.h"

class QFrame;

namespace qv {

class ActivityIndicator;
class PopupEdit;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;

class StatsFilterPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatsFilterPanel(QWidget* parent);

    QTabWidget* PageControl1 = nullptr;
    QWidget* GridPanel1 = nullptr;  // 统计条件1
    QWidget* GridPanel2 = nullptr;  // 统计条件2
    QWidget* GridPanel3 = nullptr;  // 统计条件3
    ActivityIndicator* AID_Label = nullptr;

    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox7;
    QDateEdit *DateTimePicker1, *DateTimePicker2, *DateTimePicker3, *DateTimePicker4, *DateTimePicker5,
        *DateTimePicker6;
    QLineEdit* Edit2 = nullptr;  // 单据编号
    PopupEdit* Box_KDR = nullptr;
    PopupEdit* Box_Company = nullptr;
    QComboBox* Box_BillState = nullptr;

    QCheckBox *CheckBox8, *CheckBox15, *CheckBox9, *CheckBox11, *CheckBox12, *CheckBox13, *CheckBox14;
    QLineEdit* Edit5 = nullptr;  // 联系人
    QLineEdit* Edit3 = nullptr;  // 联系电话
    QLineEdit* Edit4 = nullptr;  // 业主姓名
    PopupEdit* Box_SKR = nullptr;
    PopupEdit* Box_Department = nullptr;
    PopupEdit* Box_SKFS = nullptr;
    QLineEdit* Edit1 = nullptr;  // 备注

    QCheckBox *CheckBox18, *CheckBox25, *CheckBox19;
    QLineEdit* Edit7 = nullptr;  // 收费编号
    QLineEdit* Edit8 = nullptr;  // 收费名称
    QLineEdit* Edit6 = nullptr;  // 说明

    QToolButton* SpeedButton26 = nullptr;  // 全勾
    QToolButton* SpeedButton27 = nullptr;  // 全清
    QToolButton* SpeedButton3 = nullptr;   // 统计

    QFrame* PL_TwoQuery = nullptr;
    QFrame* PL_OneQuery = nullptr;
    TFrm_AA_TwoQuery* Frm_AA_TwoQuery1 = nullptr;
    TFrm_AA_OneQuery* Frm_AA_OneQuery1 = nullptr;

    // The three date ranges from the first of today's month to today.
    void SetDefaultDates(const QDate& today);
    // What the controls hold now.
    StatsFilter Values() const;
    void SpeedButton26Click();
    void SpeedButton27Click();
    // The label job: the criteria captions of the operator's layout "收据统计明细",
    // the indicator turning meanwhile; every failure is swallowed.
    // The job belongs to the window that carries the panel.
    void StartStatsLabelThread(QWidget* jobWindow);

private:
    void BuildPages();
    void AttachPickers();
};

}  // namespace qv
