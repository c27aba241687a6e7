#pragma once
// "我的设置": the logged-in operator changes the idle minutes after which the
// screen locks and his default print way. A save the server accepts updates
// the session (gIdleLockMinutes, gPrintWayId, gPrintWayName) and closes.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "client/core/http/HttpClient.h"
#include "client/core/jobs/JobDialog.h"
#include "common/MemTable.h"
#include "client/core/jobs/WaitSteps.h"

namespace qv {

class TFrm_Clt_MyCfg : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_MyCfg(QWidget* owner = nullptr);
    ~TFrm_Clt_MyCfg() override;

    void StartLoadJob();
    void StartSaveJob();
    // The list from FDM_Master1: the empty entry (id 0), then every print way.
    void FillPrintWayList();
    // Leaving the minutes edit: anything but a whole number that is not negative becomes "0".
    void Edit1Exit();
    // The chosen entry's print way id (0 for the empty entry or none) and text.
    int ChosenPrintWayId() const;
    QString ChosenPrintWayName() const;

    QLineEdit* Edit1 = nullptr;      // 离开锁定时间
    QComboBox* ComboBox1 = nullptr;  // 打印通道
    QPushButton* BitBtn1 = nullptr;  // 保存(&S)
    QPushButton* BitBtn2 = nullptr;  // 退出(&C)

    MemTable FDM_Master1, FDM_Edit1;
    HttpClient NHP_Master1, NHP_Edit1;


protected:
    void FirstShow() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TWaitSteps steps;
};

}  // namespace qv
