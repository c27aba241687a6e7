#pragma once
// The standard job sequences every window follows. Each Run… function is the
// body of a job: call it from the job thread (inside StartJob). Everything
// they show goes through synchronised steps of the window's TWaitSteps; the
// wait window is turned off and the window enabled again in every case.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "client/core/jobs/Closures.h"
#include "client/core/session/Globals.h"
#include "client/core/jobs/WaitSteps.h"

class QAbstractItemView;

namespace qv {

// Load job of lists and pickers: wait on (text, flag), the work (requests into
// the window's own tables, then its synchronised fill steps), wait off. An
// exception of the work ends it without a message.
void RunLoadJob(TWaitSteps& steps, const std::function<void()>& work, const QString& text = gTextLoading,
                int flag = 0);
// Column job: the same with "正在配置表格，请稍候......".
void RunColumnJob(TWaitSteps& steps, const std::function<void()>& work, int flag = -1);

// Save job of record editors.
enum class SaveEnd { Close, Next };
struct SaveJobSteps {
    std::function<QString()> save;       // job thread: "" saved, "no" nothing changed, else the message
    std::function<void()> carryIntoList; // synchronised: the saved record into the list that opened the editor
    std::function<void()> closeEditor;   // synchronised, SaveEnd::Close
    std::function<void()> prepareNext;   // synchronised, SaveEnd::Next
};
// A message (also "保存失败！" for an exception that escapes the save routine)
// is shown after the wait window has gone, and the editor stays open with the
// focus on its first edit; "" and "no" carry the record and close or clear.
void RunSaveJob(TWaitSteps& steps, SaveEnd end, const SaveJobSteps& s);

// Multi-row job (delete, audit, … of the selected rows).
struct SelectedRow {
    int rowNo = 0;    // the number in the grid's indicator column (view position + 1)
    int64_t key = 0;  // the row's key
};
// How the failure lines are worded: deletes (and the other walks) say
// "序号n：" and "操作失败：", batch updates "序号：n：" and "更新失败：".
enum class FailureWording { Delete, Update };
struct MultiRowJobSteps {
    FailureWording wording = FailureWording::Delete;
    // Job thread, optional: the window's own refusal of a row before anything is sent ("" = go on).
    std::function<QString(const SelectedRow&)> precheck;
    // Job thread: the row's request; "" = done, else the server's message. May throw.
    std::function<QString(const SelectedRow&)> request;
    // Job thread, the table held by the wait step: the follow-up of a done row
    // (usually RemoveRowByKey).
    std::function<void(const SelectedRow&)> onSuccess;
};
// Rows in selection order; they are visited from the last selected to the
// first. A refused row adds "序号n：msg", an exception adds "操作失败：…！" and
// ends the loop (in the update wording "序号：n：msg" and "更新失败：…！"). The lines are shown in the failed-records list afterwards.
// Returns the failure text.
QString RunMultiRowJob(TWaitSteps& steps, const QString& text, const std::vector<SelectedRow>& rows,
                       const MultiRowJobSteps& s);

// Main thread: the selected rows of an item view over a MemTableModel, in the
// order they were selected, with their indicator numbers and the keys in keyField.
std::vector<SelectedRow> SelectedRowsOf(QAbstractItemView* view, const QString& keyField);
// Removes the visible row whose keyField equals key; false when there is none.
bool RemoveRowByKey(MemTable& table, const QString& keyField, int64_t key);

}  // namespace qv
