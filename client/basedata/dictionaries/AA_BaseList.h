#pragma once
// The system dictionaries (系统字典): the nine kinds in a tree on the left,
// the entries of the selected kind on the right.
#include <QSplitter>

#include "client/basedata/patterns/RecordList.h"
#include "client/core/jobs/JobDialog.h"

namespace qv {

class TreeView;

class TFrm_AA_BaseList : public JobDialog {
    Q_OBJECT
public:
    explicit TFrm_AA_BaseList(QWidget* owner = nullptr);

    // The selected kind.
    QString TableName, NameField, KeyField, FieldCaption, KindName, KindCondition;

    RecordList* List = nullptr;
    TreeView* TreeView1 = nullptr;
    QSplitter* Splitter1 = nullptr;

    // Takes the selected node's kind and reads its entries.
    void SelectDictionaryKind();

protected:
    void FirstShow() override;
    void done(int r) override;

private:
    void OpenEditor(int openMode);
};

// The 系统字典 command: the window, modal, owned by the main window.
void OpenBaseList(QWidget* mainWindow);

}  // namespace qv
