#pragma once
// The editor of one dictionary entry of any kind. For the charge formulas the
// name is the formula text and is changed only through the formula editor.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "client/basedata/patterns/RecordEditor.h"

namespace qv {

class TFrm_AA_BaseEdit1 : public RecordEditor {
    Q_OBJECT
public:
    explicit TFrm_AA_BaseEdit1(QWidget* owner = nullptr);

    // The kind, set by the opener before exec().
    QString TableName, NameField = QStringLiteral("name"), KeyField, FieldCaption, KindName;
    // Sets the five members from the kind of that name.
    void SetKind(const QString& kindName);

    QLabel* Label4 = nullptr;  // FieldCaption + "："
    QLineEdit* Edit1 = nullptr;
    QLabel* Label1 = nullptr;  // "助记码："
    QLineEdit* Edit2 = nullptr;
    QCheckBox* CheckBox2 = nullptr;  // 默认标志
    QCheckBox* CheckBox1 = nullptr;  // 停用标志
    QToolButton* SpeedButton3 = nullptr;  // "编辑收费公式"

    void ShowRecord(bool loaded) override;
    void SpeedButton3Click();

protected:
    Record RecordInfo() const override;
    void PrepareShow() override;
    bool CheckRecord() override;
    SaveRequest BuildSaveRequest() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FormulaKind() const;
};

}  // namespace qv
