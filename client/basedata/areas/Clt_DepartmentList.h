#pragma once
// The list of every residential area (小区目录), out-of-use ones included, in
// name order; areas are added, changed, deleted and exported here.
#include "client/basedata/patterns/RecordList.h"
#include "client/core/jobs/JobDialog.h"

namespace qv {

class TFrm_Clt_DepartmentList : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_DepartmentList(QWidget* owner = nullptr);

    RecordList* List = nullptr;

protected:
    void FirstShow() override;
    void done(int r) override;

private:
    void OpenEditor(int openMode);
};

// The 小区目录 command: the list, modal, owned by the main window.
void OpenDepartmentList(QWidget* mainWindow);

}  // namespace qv
