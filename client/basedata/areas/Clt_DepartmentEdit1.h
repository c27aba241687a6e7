#pragma once
// The editor of one residential area (小区资料).
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "client/basedata/patterns/RecordEditor.h"

namespace qv {

class TFrm_Clt_DepartmentEdit1 : public RecordEditor {
    Q_OBJECT
public:
    explicit TFrm_Clt_DepartmentEdit1(QWidget* owner = nullptr);

    QLineEdit* Edit1 = nullptr;  // 名称
    QLineEdit* Edit5 = nullptr;  // 助记码
    QLineEdit* Edit2 = nullptr;  // 负责人
    QLineEdit* Edit4 = nullptr;  // 单据代号
    QLineEdit* Edit3 = nullptr;  // 备注
    QCheckBox* CheckBox1 = nullptr;  // 停用标志

    void ShowRecord(bool loaded) override;

protected:
    Record RecordInfo() const override;
    void PrepareShow() override;
    bool CheckRecord() override;
    SaveRequest BuildSaveRequest() override;
};

}  // namespace qv
