/*
 * Keeps the server choice in the row with the lowest rowid, which both the reader and the writer
 * address, so a saved row is the one read next time. Writing tries an update first and inserts
 * only if no row was there to change. Both functions return the connection's own Status when it
 * can't be opened.
 */
#include "client/platform/localdb/SrvCfg.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "client/platform/localdb/LocalDbSql.h"

namespace qv {

Status ReadSrvCfg(LocalDbConnection& conn, std::optional<SrvCfgRow>& row) {
    row.reset();
    if (Status st = conn.open(); !st)
        return st;
    QSqlQuery q(conn.database());
    if (!q.exec(QStringLiteral("select srvflag,srvname,srvport,srvpwd from srvcfg order by rowid limit 1")))
        return QueryError(q, "读取服务器配置失败：");
    // An empty table is no error: row stays nullopt and the Status is Ok.
    if (q.next()) {
        SrvCfgRow r;
        r.srvflag = q.value(0).toInt();
        r.srvname = q.value(1).toString();
        r.srvport = q.value(2).toInt();
        r.srvpwd = q.value(3).toString();
        row = r;
    }
    return Status::Ok();
}

Status WriteSrvCfg(LocalDbConnection& conn, const SrvCfgRow& row) {
    if (Status st = conn.open(); !st)
        return st;
    QSqlDatabase db = conn.database();
    QSqlQuery q(db);
    // The first row is edited in place; later rows (never written by us) stay.
    q.prepare(QStringLiteral(
        "update srvcfg set srvflag=?, srvname=?, srvport=?, srvpwd=? "
        "where rowid=(select min(rowid) from srvcfg)"));
    q.addBindValue(row.srvflag);
    q.addBindValue(row.srvname);
    q.addBindValue(row.srvport);
    q.addBindValue(row.srvpwd);
    if (!q.exec())
        return QueryError(q, "保存服务器配置失败：");
    // On an empty table min(rowid) is NULL and matches nothing, so zero affected rows means there
    // is no first row yet and the insert below has to create it.
    if (q.numRowsAffected() > 0)
        return Status::Ok();
    QSqlQuery ins(db);
    ins.prepare(QStringLiteral("insert into srvcfg (srvflag,srvname,srvport,srvpwd) values (?,?,?,?)"));
    ins.addBindValue(row.srvflag);
    ins.addBindValue(row.srvname);
    ins.addBindValue(row.srvport);
    ins.addBindValue(row.srvpwd);
    if (!ins.exec())
        return QueryError(ins, "保存服务器配置失败：");
    return Status::Ok();
}

}  // namespace qv
