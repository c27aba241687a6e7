/*
 * Reads the column layout of one grid from s_gridcfg, either into typed rows or into an in-memory
 * table. Both readers share one select, which opens the connection if needed, so they agree on
 * filter and order. The output is emptied before the query runs, so a failed select leaves no rows
 * of an earlier call.
 */
#include "client/platform/localdb/GridCfg.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "client/platform/localdb/LocalDbSql.h"
#include "client/platform/localdb/QueryTable.h"

namespace qv {

namespace {

QString SelectText(bool visibleOnly) {
    return visibleOnly
               ? QStringLiteral("select * from s_gridcfg where gridname=? and m_showflag=1 order by m_colno asc")
               : QStringLiteral("select * from s_gridcfg where gridname=? order by m_showflag asc,m_colno asc");
}

// The layout rows of one grid, as both readers take them.
Status SelectGridCfg(LocalDbConnection& conn, const QString& gridName, bool visibleOnly, QSqlQuery& q) {
    // Returns at once when the connection is already open, so several grids can be read over one
    // connection.
    if (Status st = conn.open(); !st)
        return st;
    // The query belongs to this connection and must be gone before the connection closes; both
    // readers keep it as a local variable for that reason.
    q = QSqlQuery(conn.database());
    q.prepare(SelectText(visibleOnly));
    // Bound as a value, so a quote in the grid name cannot change the statement.
    q.addBindValue(gridName);
    if (!q.exec())
        return QueryError(q, "读取表格列配置失败：");
    return Status::Ok();
}

}  // namespace

Status ReadGridCfg(LocalDbConnection& conn, const QString& gridName, bool visibleOnly,
                   std::vector<GridCfgRow>& rows) {
    rows.clear();
    QSqlQuery q;
    if (Status st = SelectGridCfg(conn, gridName, visibleOnly, q); !st)
        return st;
    // "select *" gives the columns in the file's own order, so their positions are looked up by
    // name.
    const QSqlRecord rec = q.record();
    auto col = [&rec](const char* name) { return rec.indexOf(QLatin1String(name)); };
    // The order here must match the order of the reads in the loop below, which walk this array
    // with k: c[2] is m_colno and is read third. A new column goes into the same place in both.
    const int c[] = {col("recid"),           col("gridname"),          col("m_colno"),
                     col("m_showflag"),      col("m_colcaption"),      col("m_colwidth"),
                     col("d_colcaption"),    col("s_truecolname"),     col("s_bycolname"),
                     col("d_colproperties"), col("d_readonly"),        col("d_decimalplaces"),
                     col("d_coldisplayformat"), col("d_footer"),       col("d_totalfooterkind"),
                     col("d_totalfooterposition"), col("d_groupfooter"), col("d_groupfooterkind"),
                     col("d_groupfooterposition"), col("d_group"),     col("d_popupcontrolflag")};
    // indexOf gives -1 for a column the file lacks. Checking before the first row means an
    // outdated file gives an error and no rows, not rows with silently empty fields.
    for (int i : c) {
        if (i < 0)
            return Status::Error("读取表格列配置失败：s_gridcfg 缺少列！");
    }
    // A grid name without rows is no error: the result is Ok and rows stays empty.
    while (q.next()) {
        GridCfgRow r;
        int k = 0;
        // A NULL turns into 0, false or an empty string here, so the defaults of GridCfgRow do not
        // survive: a NULL m_showflag reads as false.
        r.recid = q.value(c[k++]).toInt();
        r.gridname = q.value(c[k++]).toString();
        r.m_colno = q.value(c[k++]).toInt();
        r.m_showflag = q.value(c[k++]).toInt() != 0;
        r.m_colcaption = q.value(c[k++]).toString();
        r.m_colwidth = q.value(c[k++]).toInt();
        r.d_colcaption = q.value(c[k++]).toString();
        r.s_truecolname = q.value(c[k++]).toString();
        r.s_bycolname = q.value(c[k++]).toString();
        r.d_colproperties = q.value(c[k++]).toInt();
        r.d_readonly = q.value(c[k++]).toInt() != 0;
        r.d_decimalplaces = q.value(c[k++]).toInt();
        r.d_coldisplayformat = q.value(c[k++]).toString();
        r.d_footer = q.value(c[k++]).toInt() != 0;
        r.d_totalfooterkind = q.value(c[k++]).toInt();
        r.d_totalfooterposition = q.value(c[k++]).toInt();
        r.d_groupfooter = q.value(c[k++]).toInt() != 0;
        r.d_groupfooterkind = q.value(c[k++]).toInt();
        r.d_groupfooterposition = q.value(c[k++]).toInt();
        r.d_group = q.value(c[k++]).toInt() != 0;
        r.d_popupcontrolflag = q.value(c[k++]).toInt();
        rows.push_back(std::move(r));
    }
    return Status::Ok();
}

Status ReadGridCfgTable(LocalDbConnection& conn, const QString& gridName, bool visibleOnly, MemTable& table) {
    // Closed first, so that a failed select leaves the table closed and not with its former
    // contents.
    table.close();
    QSqlQuery q;
    if (Status st = SelectGridCfg(conn, gridName, visibleOnly, q); !st)
        return st;
    return CopyQueryToTable(QStringLiteral("s_gridcfg"), q, table);
}

}  // namespace qv
