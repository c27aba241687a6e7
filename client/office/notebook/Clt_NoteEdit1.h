#pragma once
// The note editor (记事本资料): title, content and the private state of one
// note, added or changed by its author. A new note starts private.
#include <QCheckBox>

#include "client/office/records/AuthoredEditor.h"

namespace qv {

class TFrm_Clt_NoteEdit1 : public AuthoredEditor {
    Q_OBJECT
public:
    explicit TFrm_Clt_NoteEdit1(QWidget* owner = nullptr);

    QCheckBox* CheckBox1 = nullptr;  // "私有"

    // flag 0: emptied, "私有" ticked, the update line hidden; 1: the stored note.
    void FillNoteEditor(int flag);
    void ShowRecord(bool loaded) override { FillNoteEditor(loaded ? 1 : 0); }

protected:
    Record RecordInfo() const override;
    bool CheckRecord() override;  // CheckAndSaveNote's checks
    SaveRequest BuildSaveRequest() override;
};

}  // namespace qv
