/*
 * Fetches the operator's configuration rows for a grid and turns them into a column layout or into
 * new label captions. A load asks the server first and falls back to the local database when that
 * gives no rows. The column job loads, builds and closes its table under Lock_GridCfg; the label
 * job loads under Lock_LabelCfg and changes the widgets on the main thread before letting go. Rows
 * of a shared table must be used under its lock, because another job may refill the table as soon
 * as it is free.
 */
#include "client/core/layouts/GridLayouts.h"

#include <QLabel>
#include <QWidget>

#include "client/core/jobs/Closures.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/localdb/GridCfg.h"
#include "client/platform/localdb/LocalDb.h"
#include "common/MemTable.h"
#include "client/platform/model/MemTableModel.h"
#include "client/core/requests/Requests.h"
#include "client/core/text/TextUtils.h"

namespace qv {

namespace {

const QString kColon = QStringLiteral("：");

// Labels whose captions are texts of their own, never column captions.
bool KeepsItsCaption(const QString& name) {
    static const QStringList fixed{QStringLiteral("LB_UpdateLog"), QStringLiteral("LB_GoodsItem"),
                                   QStringLiteral("LB_BillTitle"), QStringLiteral("LB_RightMsg")};
    return fixed.contains(name) || name.contains(QLatin1String("LB_FixedFlag"));
}

}  // namespace

QString GridCfgCondition(int staffId, const QString& gridName, bool visibleOnly) {
    QString c = QStringLiteral("staffid=") + QString::number(staffId) + QStringLiteral(" and gridname='") +
                QuoteSql(gridName) + u'\'';
    if (visibleOnly) c += QStringLiteral(" and m_showflag=1");
    return c;
}

QString GridCfgSort(bool visibleOnly) {
    return visibleOnly ? QStringLiteral("m_colno asc") : QStringLiteral("m_showflag desc,m_colno asc");
}

void LoadGridCfgInto(MemTable& dest, HttpClient& http, int staffId, const QString& gridName, bool visibleOnly) {
    GetPackData(dest, http, 0, QStringLiteral("aa_stafflvcfg"), QStringLiteral("*"), GridCfgSort(visibleOnly), 1,
                GridCfgCondition(staffId, gridName, visibleOnly));
    // Both tests are needed: a failed read can leave dest closed, while a good read without rows
    // leaves it open but empty.
    if (!dest.isOpen() || dest.isEmpty()) LoadLocalGridCfgInto(dest, gridName, visibleOnly);
}

void LoadLocalGridCfgInto(MemTable& dest, const QString& gridName, bool visibleOnly) {
    // Closing first drops whatever the server read left, so a failure below cannot pass old rows
    // off as the defaults.
    dest.close();
    try {
        // A connection of this thread's own, opened and dropped for this read.
        LocalDbConnection conn(LocalDb::GridCfg);
        (void)ReadGridCfgTable(conn, gridName, visibleOnly, dest);  // a failure leaves dest closed
    } catch (...) {
        // The exception ends here, so a caller learns of the failure only from isOpen().
        dest.close();
    }
}

// Takes no lock itself. ReadGridLayout already holds Lock_GridCfg around this call, and another
// caller has to do the same.
void LoadGridCfg(const QString& gridName, bool visibleOnly) {
    if (!Clt_DM1) return;
    LoadGridCfgInto(Clt_DM1->FDM_GridCfg, Clt_DM1->NHP_GridCfg, gOperatorId, gridName, visibleOnly);
}

namespace {

// The label table's steps; the caller holds Lock_LabelCfg.
void LoadLabelCfgHeld(TClt_DM1& dm, const QString& gridName) {
    MemTable& dest = dm.FDM_LabelCfg;
    GetPackData(dest, dm.NHP_LabelCfg, 0, QStringLiteral("aa_stafflvcfg"), QStringLiteral("*"), GridCfgSort(true), 1,
                GridCfgCondition(gOperatorId, gridName, true));
    if (!dest.isOpen() || dest.isEmpty()) LoadLocalGridCfgInto(dest, gridName, false);
}

}  // namespace

void LoadLabelCfg(const QString& gridName) {
    if (!Clt_DM1) return;
    // Covers the load only. Another job may refill the table before a later lookup;
    // ReadLabelCaptions keeps load and use together.
    SharedPairLock lock(Clt_DM1->Lock_LabelCfg);
    LoadLabelCfgHeld(*Clt_DM1, gridName);
}

QString LookupLabelCaption(const MemTable& rows, const QString& caption) {
    if (!rows.isOpen()) return {};
    const int sys = rows.fieldIndex("d_colcaption");
    const int own = rows.fieldIndex("m_colcaption");
    // A table that lacks either column is treated as having no match.
    if (sys < 0 || own < 0) return {};
    for (const auto& r : rows.allRows()) {
        if (r->state == RowState::Deleted) continue;
        const auto* d = std::get_if<std::string>(&r->cur[static_cast<size_t>(sys)]);
        // The colon is added to the stored text, not cut from the caption: a stored "单价" matches
        // the caption "单价：" but not "单价".
        if (!d || ToQString(*d) + kColon != caption) continue;
        const auto* m = std::get_if<std::string>(&r->cur[static_cast<size_t>(own)]);
        // The first match ends the search even when its m_colcaption holds no text; the result is
        // then the colon alone.
        return (m ? ToQString(*m) : QString()) + kColon;
    }
    return {};
}

QString LookupLabelCaption(const QString& caption) {
    if (!Clt_DM1) return {};
    SharedPairLock lock(Clt_DM1->Lock_LabelCfg);
    return LookupLabelCaption(Clt_DM1->FDM_LabelCfg, caption);
}

void ApplyLabelCaptions(QWidget* container, const MemTable& rows) {
    if (!container || !rows.isOpen()) return;
    for (QObject* child : container->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w) continue;
        // The label's present text is the lookup key, so the labels must still show their default
        // captions when this runs.
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Only plain labels; a label of a derived class keeps its caption.
            if (label->metaObject() == &QLabel::staticMetaObject && !label->isHidden() &&
                !KeepsItsCaption(label->objectName()))
                label->setText(LookupLabelCaption(rows, label->text()));
            // A label ends the descent: its own children are not visited, whatever its class.
            continue;
        }
        // Containers are visited whether they are shown or not.
        ApplyLabelCaptions(w, rows);
    }
}

void ApplyLabelCaptions(QWidget* container) {
    if (!Clt_DM1) return;
    SharedPairLock lock(Clt_DM1->Lock_LabelCfg);
    ApplyLabelCaptions(container, Clt_DM1->FDM_LabelCfg);
}

void ReadLabelCaptions(const QString& gridName, const QList<QWidget*>& panels) {
    if (!Clt_DM1) return;
    TClt_DM1& dm = *Clt_DM1;
    SharedPairLock lock(dm.Lock_LabelCfg);
    LoadLabelCfgHeld(dm, gridName);
    // The captions step runs on the main thread while this job still holds the lock.
    Synchronize([&dm, &panels] {
        // Passes the table to the overload that takes no lock. The one-argument overload would
        // make the main thread wait for Lock_LabelCfg, which this job keeps until the step is
        // done.
        for (QWidget* panel : panels) ApplyLabelCaptions(panel, dm.FDM_LabelCfg);
    });
}

GridLayout ReadGridLayout(const QString& gridName, const QString& keyFields, bool grouping) {
    if (!Clt_DM1) return {};
    SharedPairLock lock(Clt_DM1->Lock_GridCfg);
    LoadGridCfg(gridName, true);
    // The layout owns its strings and columns, so the shared table can be closed before the lock
    // is released.
    GridLayout layout = BuildGridLayout(Clt_DM1->FDM_GridCfg, keyFields, grouping);
    Clt_DM1->FDM_GridCfg.close();
    return layout;
}

}  // namespace qv
