#pragma once
// The small helpers every list window applies to its grids. The column kind
// and summary code mappings are in GridColumnSpec.h, the indicator painting
// in GridIndicator.h and the export in GridExport.h.
#include <QString>
#include <functional>

#include "client/platform/widgets/grid/GridColumnSpec.h"
#include "client/platform/widgets/grid/GridIndicator.h"

class QAction;
class QObject;

namespace qv {

class DataGrid;

// The text an empty grid shows: its one source (the session's gNoDataText is this text).
inline QString GridNoDataText() { return QStringLiteral("提示：当前没有可显示的数据！"); }

// Every column unsorted: the rows show in the order the server sent them.
void ClearGridSort(DataGrid* grid);
// Focus on the grid, the first row at the top, focused and selected.
void SelectFirstGridRow(DataGrid* grid);
// The data module's content, even, odd, header, selection, footer, group and
// group-summary styles, and the empty-grid text.
void ApplyGridStyles(DataGrid* grid, const QString& noDataText = GridNoDataText());

// The column editor window comes later: it registers itself here. The hook
// checks the right, shows the editor and returns 1 when the layout changed.
using GridColCfgHook = std::function<int(const QString& gridName)>;
void SetGridColCfgHook(GridColCfgHook hook);
bool GridColCfgAvailable();
// The hook's result, 0 while no column editor is registered.
int OpenGridColCfg(const QString& gridName);
// The "表格列配置" menu command of a list: disabled while no column editor is
// registered; runs onChanged when the editor reports a changed layout.
QAction* CreateGridColCfgAction(const QString& gridName, QObject* parent, std::function<void()> onChanged);

}  // namespace qv
