/*
 * Holds small free functions that list windows call on a DataGrid, plus one process-wide
 * registration point for a column editor. SetGridColCfgHook stores the hook and updates the
 * actions CreateGridColCfgAction has made, so actions and hook may be created in either order. A
 * triggered action goes through OpenGridColCfg and runs its callback only when that returns 1.
 */
#include "client/platform/widgets/grid/GridHelpers.h"

#include <QAction>
#include <QPointer>
#include <algorithm>
#include <vector>

#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridStyles.h"

namespace qv {

namespace {
GridColCfgHook& Hook() {
    static GridColCfgHook hook;
    return hook;
}
// The list does not own the actions. A destroyed one leaves a null QPointer behind, which
// SetGridColCfgHook drops before it touches the rest.
std::vector<QPointer<QAction>>& Actions() {
    static std::vector<QPointer<QAction>> actions;
    return actions;
}
}  // namespace

void ClearGridSort(DataGrid* grid) {
    if (grid) grid->clearSort();
}

void SelectFirstGridRow(DataGrid* grid) {
    if (grid) grid->selectFirstRow();
}

void ApplyGridStyles(DataGrid* grid, const QString& noDataText) {
    if (!grid) return;
    const GridStyles& dm = DataModuleGridStyles();
    GridStyles s = grid->styles();  // the indicator and read-only styles stay the grid's own
    s.content = dm.content;
    s.contentEven = dm.contentEven;
    s.contentOdd = dm.contentOdd;
    s.header = dm.header;
    s.selection = dm.selection;
    s.footer = dm.footer;
    s.group = dm.group;
    s.groupSummary = dm.groupSummary;
    grid->setStyles(s);
    grid->setNoDataText(noDataText);
}

void SetGridColCfgHook(GridColCfgHook hook) {
    // Stored before the loop below, because GridColCfgAvailable reads it; an empty hook therefore
    // disables the actions.
    Hook() = std::move(hook);
    auto& acts = Actions();
    acts.erase(std::remove_if(acts.begin(), acts.end(), [](const QPointer<QAction>& a) { return a.isNull(); }), acts.end());
    for (auto& a : acts) a->setEnabled(GridColCfgAvailable());
}

bool GridColCfgAvailable() { return static_cast<bool>(Hook()); }

int OpenGridColCfg(const QString& gridName) {
    if (!Hook()) return 0;
    // Only an exact 1 counts as changed: a hook returning 2 or -1 gives 0.
    return Hook()(gridName) == 1 ? 1 : 0;
}

QAction* CreateGridColCfgAction(const QString& gridName, QObject* parent, std::function<void()> onChanged) {
    auto* a = new QAction(QStringLiteral("表格列配置"), parent);
    a->setEnabled(GridColCfgAvailable());
    QObject::connect(a, &QAction::triggered, a, [gridName, onChanged = std::move(onChanged)] {
        if (OpenGridColCfg(gridName) == 1 && onChanged) onChanged();
    });
    Actions().emplace_back(a);
    return a;
}

}  // namespace qv
