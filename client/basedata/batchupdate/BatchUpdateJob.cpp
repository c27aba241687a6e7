/*
 * Writes one value into a column of many rows, one request per row, and mirrors each success in
 * the local table. StartBatchUpdate fixes the rows and the SET text before starting the job;
 * RunMultiRowJob then calls the request and success steps, and a last synchronized step selects
 * the rows again.
 */
#include "client/basedata/batchupdate/BatchUpdateJob.h"

#include <QDateTime>

#include "client/basedata/batchupdate/BatchUpdate.h"
#include "client/basedata/patterns/RecordList.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/grid/DataGrid.h"

namespace qv {

bool BatchUpdateAllowed(RecordList& list) {
    if (const QString no = list.Refusal(4); !no.isEmpty()) {
        ShowHint(no);
        return false;
    }
    return list.FDM_Master1.isOpen() && !list.FDM_Master1.isEmpty();
}

void StartBatchUpdate(RecordList& list, const BatchUpdate& u) {
    const std::vector<SelectedRow> rows = list.RowsToWalk();
    if (rows.empty() || !list.window()) return;
    // Built once before the walk, so every row gets the same time stamp and operator.
    const QString set = BatchSetText(u.field, u.value, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                     gOperatorId);
    // The job keeps a pointer to the list, which must outlive it; the update, rows and SET text
    // are copies.
    RecordList* l = &list;
    StartJob(list.window(), [l, u, rows, set] {
        const QString key = l->spec().keyField;
        if (u.detailReads) u.detailReads(false);
        MultiRowJobSteps s;
        s.wording = FailureWording::Update;
        s.request = [l, u, set, key](const SelectedRow& r) {
            MemTable unused;
            const QString row = key + u'=' + QString::number(r.key);
            return UpdateData(0, unused, l->NHP_Edit1, u.table, set, row, key + QStringLiteral("=0"), row, u.reloadTable, key);
        };
        s.onSuccess = [l, u, key](const SelectedRow& r) {
            RefreshUpdatedRow(l->FDM_Master1, key, r.key, u.showField, u.text, u.field, u.value);
        };
        RunMultiRowJob(l->steps, gTextSaving, rows, s);
        if (u.detailReads) u.detailReads(true);
        // The rows stay ticked (the grid was held during the walk and reset afterwards).
        Synchronize([l, rows, key] {
            MemTable& t = l->FDM_Master1;
            DataGrid* g = l->cxGrid1;
            const int k = t.fieldIndex(key.toStdString());
            if (!t.isOpen() || k < 0) return;
            // Rows are found again by key, since their positions may have changed. findRow gives a
            // position in the table, which viewRowOfSource turns into one in the grid; keys no
            // longer in the table are skipped.
            for (const SelectedRow& r : rows) {
                const int src = t.findRow({key.toStdString()}, {Value{r.key}});
                if (src >= 0) g->selectRow(g->viewRowOfSource(src));
            }
        });
    });
}

}  // namespace qv
