#pragma once
// The editor of one tier of a tier scheme (阶梯方案资料): the scheme it belongs
// to is shown read-only; start, end, price, remark and the 停用 box are edited.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "client/basedata/patterns/RecordEditor.h"

namespace qv {

class TFrm_Clt_StepItemEdit1 : public RecordEditor {
    Q_OBJECT
public:
    explicit TFrm_Clt_StepItemEdit1(QWidget* owner = nullptr);

    // Set by the opener before exec(): the scheme selected in the list.
    int StepId = 0;
    QString StepName;

    QLineEdit* Edit1 = nullptr;  // 方案名称, read-only
    QLineEdit* Edit5 = nullptr;  // 起始值
    QLineEdit* Edit2 = nullptr;  // 结束值
    QLineEdit* Edit4 = nullptr;  // 单价
    QLineEdit* Edit3 = nullptr;  // 备注
    QCheckBox* CheckBox1 = nullptr;  // 停用标志

    void ShowRecord(bool loaded) override;
    // A text that is no number, or a number below 0, becomes "0" (no message).
    static void CheckNumberEdit(QLineEdit* edit);

protected:
    Record RecordInfo() const override;
    bool CheckRecord() override;
    SaveRequest BuildSaveRequest() override;
};

}  // namespace qv
