#pragma once
// The notice board (内部公告): every notice of the account set, newest first,
// with the focused notice's text under the list; notices are added, changed
// and deleted by their authors and exported here.
#include "client/office/records/AuthoredList.h"

namespace qv {

class TFrm_Clt_CallboardList : public AuthoredList {
    Q_OBJECT
public:
    explicit TFrm_Clt_CallboardList(QWidget* owner = nullptr);

protected:
    AuthoredEditor* CreateEditor() override;
};

// The 内部公告 command: the list, modal, owned by the main window.
void OpenCallboardList(QWidget* mainWindow);

}  // namespace qv
