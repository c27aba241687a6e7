#pragma once
// The notebook (记事本): the operator's own notes and the shared notes of
// others, newest first, with the focused note's text under the list; notes
// are added, changed and deleted by their authors and exported here.
#include "client/office/records/AuthoredList.h"

namespace qv {

class TFrm_Clt_NoteList : public AuthoredList {
    Q_OBJECT
public:
    explicit TFrm_Clt_NoteList(QWidget* owner = nullptr);

protected:
    QString BuildListCondition() const override;
    AuthoredEditor* CreateEditor() override;
};

// The 记事本 command: the list, modal, owned by the main window.
void OpenNoteList(QWidget* mainWindow);

}  // namespace qv
