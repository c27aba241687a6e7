/*
 * Bodies of the load, save and multi-row jobs, with two helpers that read a grid's selection and
 * delete a row by key. A job switches waiting on, does its work on the calling thread, then
 * switches waiting off; steps that touch widgets go through Synchronize. Exceptions are caught
 * inside the Run functions, because a job that ended before its wait-off would leave the window
 * disabled and its grids frozen.
 */
#include "client/core/jobs/Jobs.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QItemSelectionModel>
#include <exception>

#include "client/core/jobs/Clt_ShowBillInfo.h"
#include "common/MemTable.h"

namespace qv {

namespace {

// The wait step of lists, synchronised.
void ListWaiting(TWaitSteps& steps, bool on, const QString& text, int flag) {
    _di_TThreadProcedure p;
    Synchronize(MakeSyncProcedure3(
        p, [s = &steps](bool o, QString t, int f) { s->SetWaiting(o, t, f); }, on, text, flag));
}

// The wait step of editors and dialogs, synchronised.
void EditorWaiting(TWaitSteps& steps, bool on, const QString& text) {
    _di_TThreadProcedure p;
    Synchronize(MakeSyncProcedure2(p, [s = &steps](bool o, QString t) { s->SetWaiting(o, t); }, on, text));
}

QString ExceptionText(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

void RunLoadJob(TWaitSteps& steps, const std::function<void()>& work, const QString& text, int flag) {
    try {
        ListWaiting(steps, true, text, flag);
        if (work) work();
    } catch (...) {
        // A failed load shows an empty list and no message.
    }
    // A separate try, so the wait-off runs after a failed load too. It passes the same flag
    // because flag 0 makes this step select the first row.
    try {
        ListWaiting(steps, false, QString(), flag);
    } catch (...) {
    }
}

void RunColumnJob(TWaitSteps& steps, const std::function<void()>& work, int flag) {
    RunLoadJob(steps, work, gTextConfiguring, flag);
}

void RunSaveJob(TWaitSteps& steps, SaveEnd end, const SaveJobSteps& s) {
    // True while a wait-off is still owed. It is cleared before each wait-off call, so the outer
    // catch neither repeats one nor forgets one when an earlier step throws.
    bool waiting = true;
    try {
        EditorWaiting(steps, true, gTextSaving);
        QString result;
        try {
            if (s.save) result = s.save();
        } catch (...) {
            // Nothing can be said about what reached the server: never report it as saved.
            result = QStringLiteral("保存失败！");
        }
        if (!result.isEmpty() && result != QStringLiteral("no")) {
            waiting = false;
            // Wait-off comes before the message: it enables the window again, and a disabled
            // window could not give its first edit the focus afterwards.
            EditorWaiting(steps, false, QString());
            _di_TThreadProcedure p;
            Synchronize(MakeSyncProcedure1Str(p, [st = &steps](QString t) { st->ShowSaveResult(t); }, result));
            return;
        }
        // Runs while the window is still disabled. If it throws, the outer catch ends the wait and
        // the editor is neither closed nor cleared.
        if (s.carryIntoList) Synchronize(s.carryIntoList);
        waiting = false;
        EditorWaiting(steps, false, QString());
        if (end == SaveEnd::Close) {
            if (s.closeEditor) Synchronize(s.closeEditor);
        } else if (s.prepareNext) {
            Synchronize(s.prepareNext);
        }
    } catch (...) {
        if (waiting) {
            try {
                EditorWaiting(steps, false, QString());
            } catch (...) {
            }
        }
    }
}

QString RunMultiRowJob(TWaitSteps& steps, const QString& text, const std::vector<SelectedRow>& rows,
                       const MultiRowJobSteps& s) {
    QString failures;
    const bool update = s.wording == FailureWording::Update;
    auto rowLine = [update](int rowNo, const QString& msg) {
        return update ? FailedUpdateRowLine(rowNo, msg) : FailedRowLine(rowNo, msg);
    };
    auto exceptionLine = [update](const QString& msg) {
        return update ? FailedUpdateExceptionLine(msg) : FailedExceptionLine(msg);
    };
    try {
        ListWaiting(steps, true, text, 1);
        // Rows selected as 2, 5, 7 are handled as 7, 5, 2, and the failure lines come out in that
        // order. A refusal of 5 is noted and 2 still follows; an exception at 5 leaves 2 unsent.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            try {
                if (s.precheck) {
                    const QString why = s.precheck(*it);
                    if (!why.isEmpty()) {
                        failures += rowLine(it->rowNo, why);
                        continue;
                    }
                }
                const QString msg = s.request ? s.request(*it) : QString();
                if (msg.isEmpty()) {
                    // Shares the try with the request, so an exception here also adds a line and
                    // ends the walk, although this row's request has succeeded.
                    if (s.onSuccess) s.onSuccess(*it);
                } else {
                    failures += rowLine(it->rowNo, msg);
                }
            } catch (const std::exception& e) {
                failures += exceptionLine(ExceptionText(e));
                break;
            } catch (...) {
                failures += exceptionLine(QStringLiteral("未知错误"));
                break;
            }
        }
    } catch (...) {
    }
    try {
        // Flag 1 leaves the current row alone. The wait window goes first, then the failure list
        // appears; should either step throw, the text is still returned to the caller.
        ListWaiting(steps, false, QString(), 1);
        if (!failures.isEmpty()) {
            _di_TThreadProcedure p;
            Synchronize(MakeSyncProcedure1Str(
                p, [st = &steps](QString t) { ShowFailedRecords(st->window(), t); }, failures));
        }
    } catch (...) {
    }
    return failures;
}

std::vector<SelectedRow> SelectedRowsOf(QAbstractItemView* view, const QString& keyField) {
    std::vector<SelectedRow> out;
    MemTable* table = TableOfView(view);
    QItemSelectionModel* sel = view ? view->selectionModel() : nullptr;
    if (!table || !sel) return out;
    const int keyCol = table->fieldIndex(keyField.toStdString());
    // An unknown key field gives the same empty result as an empty selection.
    if (keyCol < 0) return out;
    for (const QModelIndex& idx : sel->selectedRows()) {
        QModelIndex src = idx;
        while (auto* proxy = qobject_cast<const QAbstractProxyModel*>(src.model())) src = proxy->mapToSource(src);
        if (!src.isValid() || src.row() >= table->recordCount()) continue;
        const Value& v = table->valueAt(src.row(), keyCol);
        SelectedRow r;
        // The number comes from the view row, the key from the source row. In a sorted view whose
        // row 0 maps to table row 4, rowNo is 1 and the key is read from table row 4.
        r.rowNo = idx.row() + 1;
        // A double loses its fraction (12.0 becomes 12); a value of another type leaves the key at
        // 0.
        if (auto p = std::get_if<int64_t>(&v)) r.key = *p;
        else if (auto d = std::get_if<double>(&v)) r.key = static_cast<int64_t>(*d);
        out.push_back(r);
    }
    return out;
}

bool RemoveRowByKey(MemTable& table, const QString& keyField, int64_t key) {
    const int row = table.findRow({keyField.toStdString()}, {Value{key}});
    // remove() takes no row number, so the table has to be moved to the found row first.
    if (row < 0 || !table.moveTo(row)) return false;
    table.remove();
    return true;
}

}  // namespace qv
