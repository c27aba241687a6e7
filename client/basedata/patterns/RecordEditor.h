#pragma once
// The record editor every base-data and charge-setup record is added and
// changed in: a small modal dialog that reads its record on a job, shows it,
// saves it on a job through the editor's own save routine and writes the
// saved record, as the server returned it, into the grid of the list that
// opened it. "保存新增(&S)" saves and clears the dialog for the next new
// record (for good: every later save inserts), "保存退出(&A)" saves and
// closes, "取消退出(&C)" and Esc close without saving.
//
// The opener checks its own right, creates the editor, sets OpenMode and
// TargetView (and the editor's own members), runs exec(), reads RowsChanged
// where the editor has it, and destroys the editor.
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "client/basedata/patterns/SaveRequest.h"
#include "client/core/http/HttpClient.h"
#include "client/core/jobs/JobDialog.h"
#include "client/core/jobs/WaitSteps.h"
#include "common/MemTable.h"

class QLineEdit;
class QVBoxLayout;

namespace qv {

class DataGrid;
class EnterChain;

class RecordEditor : public JobDialog {
    Q_OBJECT
public:
    explicit RecordEditor(QWidget* owner);
    ~RecordEditor() override;

    int OpenMode = 0;                // 0 add, 1 edit
    DataGrid* TargetView = nullptr;  // the opener's grid: the edited row, and where saves go
    int EditId = 0;                  // key of the edited record, 0 in add mode
    int SaveAction = 0;              // 0 save and new, OpenMode + 1 save and close
    bool Cancelled = false;          // set by 取消退出(&C)
    bool RowsChanged = false;        // set by every successful save
    MemTable FDM_Edit1;              // the record as the server has it
    HttpClient NHP_Edit1{30000, 5000};
    TWaitSteps steps;

    QPushButton* BitBtn1 = nullptr;  // "保存新增(&S)"
    QPushButton* BitBtn2 = nullptr;  // "保存退出(&A)"
    QPushButton* BitBtn3 = nullptr;  // "取消退出(&C)"

    // The record into the controls (loaded) or the controls emptied for a new record.
    virtual void ShowRecord(bool loaded) = 0;
    // The editor's checks, then the save job.
    void CheckAndSave();
    // The saved record into the opener's grid (main thread).
    virtual void CopyToTargetView();
    void FocusNameEdit();

    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();

protected:
    // What the pattern needs to know of the record.
    struct Record {
        QString addRight, editRight;  // 7-digit codes of the module's columns 03 and 04
        QString table;                // the table or view the record is read from
        QString keyField;
        QStringList skipOnCopy;       // fields never carried into the opener's grid
    };
    virtual Record RecordInfo() const = 0;
    // Captions, lengths and the like, after the rights and before the load job.
    virtual void PrepareShow() {}
    // Job thread: the record into FDM_Edit1.
    virtual void ReadRecord();
    // Main thread: the editor's checks in its order; the first that fails shows its
    // message, focuses its control and returns false.
    virtual bool CheckRecord() { return true; }
    // Main thread, after the checks: the save routine for the job, built from
    // what the dialog shows now (the job never reads a control).
    virtual std::function<QString()> PrepareSave();
    // The request most editors save by: "AA_Insert1/" or "AA_Update1/".
    virtual SaveRequest BuildSaveRequest() { return SaveRequest::Nothing(); }
    // After a save and new, besides the cleared controls.
    virtual void PrepareNextRecord() {}

    void FirstShow() override;
    void keyPressEvent(QKeyEvent* e) override;

    // The edit that takes the focus after loads and failed saves.
    void SetNameEdit(QLineEdit* edit);
    QLineEdit* NameEdit() const { return nameEdit_; }
    // Enter moves through these controls, then to the first enabled save button
    // (lastKeepsEnter: the chain ends in the last control, a multi-line text).
    void SetEnterChain(std::vector<QWidget*> controls, bool lastKeepsEnter = false);
    // Leaving either edit fills an empty code with the name's pinyin initials.
    void SetNameCodeEdits(QLineEdit* name, QLineEdit* code);
    // The three buttons, top to bottom, for the editor's layout.
    QVBoxLayout* ButtonColumn() const { return buttonColumn_; }
    // Insert (true) or update: what SaveAction asks for.
    bool Inserting() const { return SaveAction == 0 || SaveAction == 1; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StartLoadJob();
    void StartSaveJob();

    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* codeNameEdit_ = nullptr;
    QLineEdit* codeEdit_ = nullptr;
    EnterChain* chain_ = nullptr;
    QVBoxLayout* buttonColumn_ = nullptr;
};

}  // namespace qv
