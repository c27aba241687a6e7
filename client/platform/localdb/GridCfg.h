#pragma once
// Default grid layouts and label captions: table s_gridcfg of
// "cltgridcfg.mdb", one row per column a grid can show, selected by grid name.
#include <QString>
#include <vector>

#include "client/platform/localdb/LocalDb.h"
#include "common/MemTable.h"

namespace qv {

struct GridCfgRow {
    int recid = 0;
    QString gridname;
    int m_colno = 0;
    bool m_showflag = true;
    QString m_colcaption;
    int m_colwidth = 0;
    QString d_colcaption;
    QString s_truecolname;
    QString s_bycolname;
    int d_colproperties = 0;
    bool d_readonly = false;
    int d_decimalplaces = 0;
    QString d_coldisplayformat;
    bool d_footer = false;
    int d_totalfooterkind = 0;
    int d_totalfooterposition = 0;
    bool d_groupfooter = false;
    int d_groupfooterkind = 0;
    int d_groupfooterposition = 0;
    bool d_group = false;
    int d_popupcontrolflag = 0;
};

// visibleOnly: the shown rows by ascending m_colno. Otherwise every row, the
// hidden ones first, each group by ascending m_colno (the label captions and
// the column editor read it this way).
Status ReadGridCfg(LocalDbConnection& conn, const QString& gridName, bool visibleOnly,
                   std::vector<GridCfgRow>& rows);
// The same selection into an in-memory table that takes the table's columns
// and is left open (also when no row matched). On failure the table is closed.
Status ReadGridCfgTable(LocalDbConnection& conn, const QString& gridName, bool visibleOnly, MemTable& table);

}  // namespace qv
