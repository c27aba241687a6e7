#pragma once
// The batch-update dialog (批量更新): one value to write into one column of
// every selected row of a list, from fixed entries or a lookup table.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/JobDialog.h"
#include "client/core/jobs/WaitSteps.h"
#include "common/MemTable.h"

namespace qv {

class TFrm_AA_PatchEdit1 : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_AA_PatchEdit1(QWidget* owner = nullptr);

    bool Confirmed = false;
    int Mode = 0;  // set by the caller before exec()
    int ChosenId = 0;
    QString ChoiceTable, ChoiceKeyField, ChoiceCondition, ChoiceShowField;
    QString ChosenText;

    QFrame* Panel1 = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* BoxGoodsFlag = nullptr;
    QPushButton* BitBtn2 = nullptr;  // "确定(&O)"
    QPushButton* BitBtn3 = nullptr;  // "取消(&C)"

    MemTable FDM_Master1;
    HttpClient NHP_Master1{30000, 5000};
    TWaitSteps steps;

    void BitBtn2Click();

protected:
    void FirstShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillLookup();
};

// Shows the dialog in the mode; true with the chosen value, text and display field when confirmed.
struct PatchChoice {
    int value = 0;
    QString text, showField;
};
bool ChoosePatchValue(QWidget* owner, int mode, PatchChoice& choice);

}  // namespace qv
