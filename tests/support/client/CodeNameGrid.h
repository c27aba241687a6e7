#pragma once
// The grid a record editor is opened on in the editors' tests: a code and a
// name column over the rows of a list view, as a list window would show them.
#include <QString>
#include <QWidget>

#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "common/MemTable.h"

namespace qv::test {

// The grid in host over rows ("tablecode" captioned code, "name" captioned name);
// returns the model, which the host detaches before the rows go.
inline MemTableModel* MakeCodeNameGrid(QWidget* host, DataGrid*& grid, MemTable& rows, const QString& code,
                                       const QString& name) {
    grid = new DataGrid(host);
    auto* model = new MemTableModel(&rows, host);
    grid->setSourceModel(model);
    GridColumnSpec codeColumn;
    codeColumn.field = QStringLiteral("tablecode");
    codeColumn.caption = code;
    GridColumnSpec nameColumn;
    nameColumn.field = QStringLiteral("name");
    nameColumn.caption = name;
    grid->setColumns({codeColumn, nameColumn});
    grid->resize(300, 200);
    host->resize(320, 220);
    return model;
}

// The view row whose code column shows code, -1 when none.
inline int RowOfCode(const DataGrid* grid, const QString& code) {
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->cellText(r, 0) == code) return r;
    return -1;
}

}  // namespace qv::test
