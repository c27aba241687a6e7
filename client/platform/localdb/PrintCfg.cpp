/*
 * Reads, writes, counts and deletes print style rows, with one column order shared by the select
 * text, the row reader and the binder. Every database function opens the connection first, builds
 * its query on that connection's database and hands a failure back as a Status. The read functions
 * empty their output before anything can fail, so a failed open leaves no rows of an earlier call
 * behind. Update and delete also report an error when the key matches no row.
 */
#include "client/platform/localdb/PrintCfg.h"

#include <QSqlQuery>
#include <QVariant>

#include "client/platform/localdb/LocalDbSql.h"

namespace qv {

namespace {

// RowOf reads these columns by position, and BindColumns fills the markers of the insert and
// update in the same order after RecID. A new column therefore has to go into this list, RowOf,
// BindColumns and both statements at the same place.
const char* kColumns =
    "RecID,stylename,DefaultName,MydefineName,PrintFile,remark,defaultstyle,curno,flag1,flag2,qty,"
    "postop,postdatetime,postaccountid";

// Since -1 sorts before 0, an ascending order by defaultstyle puts the default styles first;
// storing 1 would put them last. RowOf accepts any nonzero value as yes.
constexpr int kYes = -1;  // the yes/no value the lists sort by

// The tail goes into the SQL as it stands, so the callers put markers in it and bind their values
// afterwards.
QString Select(const char* tail) {
    return QStringLiteral("select ") + QLatin1String(kColumns) + QStringLiteral(" from printcfg ") +
           QLatin1String(tail);
}

PrintCfgRow RowOf(const QSqlQuery& q) {
    PrintCfgRow r;
    r.recId = q.value(0).toInt();
    r.stylename = q.value(1).toString();
    r.defaultName = q.value(2).toString();
    r.mydefineName = q.value(3).toString();
    r.printFile = q.value(4).toString();
    r.remark = q.value(5).toString();
    r.defaultStyle = q.value(6).toInt() != 0;
    r.curno = q.value(7).toInt();
    r.flag1 = q.value(8).toInt();
    r.flag2 = q.value(9).toInt();
    r.qty = q.value(10).toInt();
    // For these three columns a NULL stays distinct from a stored empty text or 0; in the columns
    // above a NULL reads as empty, 0 or false.
    r.postop = NullableText(q.value(11));
    r.postdatetime = NullableText(q.value(12));
    r.postaccountid = NullableInt(q.value(13));
    return r;
}

// The null variant still carries the text type, so an empty optional is stored as NULL and comes
// back as nullopt through NullableText.
QVariant TextOrNull(const std::optional<QString>& v) {
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::QString));
}

QVariant IntOrNull(const std::optional<int>& v) {
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int));
}

// Binds the writable columns in the order of kColumns without RecID.
void BindColumns(QSqlQuery& q, const PrintCfgRow& r) {
    q.addBindValue(r.stylename);
    q.addBindValue(r.defaultName);
    q.addBindValue(r.mydefineName);
    q.addBindValue(r.printFile);
    q.addBindValue(r.remark);
    q.addBindValue(r.defaultStyle ? kYes : 0);
    q.addBindValue(r.curno);
    q.addBindValue(r.flag1);
    q.addBindValue(r.flag2);
    q.addBindValue(r.qty);
    q.addBindValue(TextOrNull(r.postop));
    q.addBindValue(TextOrNull(r.postdatetime));
    q.addBindValue(IntOrNull(r.postaccountid));
}

// Appends to rows without clearing them; the callers have done that before opening the connection.
Status ReadRows(QSqlQuery& q, std::vector<PrintCfgRow>& rows) {
    if (!q.exec())
        return QueryError(q, "读取打印样式失败：");
    while (q.next())
        rows.push_back(RowOf(q));
    return Status::Ok();
}

// Finding no row is a success that leaves row as it was, so callers reset it first and an empty
// optional then means not found.
Status ReadOne(QSqlQuery& q, std::optional<PrintCfgRow>& row) {
    if (!q.exec())
        return QueryError(q, "读取打印样式失败：");
    if (q.next())
        row = RowOf(q);
    return Status::Ok();
}

}  // namespace

Status ReadPrintCfgByType(LocalDbConnection& conn, int flag1, int flag2, std::vector<PrintCfgRow>& rows) {
    rows.clear();
    if (Status st = conn.open(); !st)
        return st;
    QSqlQuery q(conn.database());
    q.prepare(Select("where 1=1 and flag1=? and flag2=? order by defaultstyle,curno asc"));
    q.addBindValue(flag1);
    q.addBindValue(flag2);
    return ReadRows(q, rows);
}

Status ReadPrintCfgPickList(LocalDbConnection& conn, std::vector<PrintCfgRow>& rows) {
    rows.clear();
    if (Status st = conn.open(); !st)
        return st;
    QSqlQuery q(conn.database());
    // The parentheses are needed because "and" binds tighter than "or": without them, rows with
    // flag2 1 or 2 would be listed whatever their flag1.
    q.prepare(Select("where flag1=0 and (flag2=0 or flag2=1 or flag2=2) order by defaultstyle,flag2,curno asc"));
    return ReadRows(q, rows);
}

Status ReadPrintCfgById(LocalDbConnection& conn, int recId, std::optional<PrintCfgRow>& row) {
    row.reset();
    if (Status st = conn.open(); !st)
        return st;
    QSqlQuery q(conn.database());
    q.prepare(Select("where RecID=?"));
    q.addBindValue(recId);
    return ReadOne(q, row);
}

Status ReadPrintCfgByFile(LocalDbConnection& conn, const QString& printFile, std::optional<PrintCfgRow>& row) {
    row.reset();
    if (Status st = conn.open(); !st)
        return st;
    QSqlQuery q(conn.database());
    // Several rows may name the same file; the order makes the one with the smallest RecID the
    // answer each time.
    q.prepare(Select("where PrintFile=? order by RecID limit 1"));
    q.addBindValue(printFile);
    return ReadOne(q, row);
}

Status CountPrintCfgName(LocalDbConnection& conn, const QString& stylename, int flag1, int flag2, int& count) {
    count = 0;
    if (Status st = conn.open(); !st)
        return st;
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("select count(*) as iCnt from printcfg where stylename=? and flag1=? and flag2=?"));
    q.addBindValue(stylename);
    q.addBindValue(flag1);
    q.addBindValue(flag2);
    // A count without grouping gives one row even when nothing matches, so a missing row is
    // treated as a failure, not as zero.
    if (!q.exec() || !q.next())
        return QueryError(q, "读取打印样式失败：");
    count = q.value(0).toInt();
    return Status::Ok();
}

Status MaxPrintCfgCurno(LocalDbConnection& conn, int flag1, int flag2, int& maxCurno) {
    maxCurno = 0;
    if (Status st = conn.open(); !st)
        return st;
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("select max(curno) as iMax from printcfg where flag1=? and flag2=?"));
    q.addBindValue(flag1);
    q.addBindValue(flag2);
    if (!q.exec() || !q.next())
        return QueryError(q, "读取打印样式失败：");
    // The maximum over no rows is still one row, holding NULL, which becomes 0 here.
    maxCurno = q.value(0).isNull() ? 0 : q.value(0).toInt();
    return Status::Ok();
}

Status InsertPrintCfg(LocalDbConnection& conn, PrintCfgRow& row) {
    if (Status st = conn.open(); !st)
        return st;
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("insert into printcfg (stylename,DefaultName,MydefineName,PrintFile,remark,"
                             "defaultstyle,curno,flag1,flag2,qty,postop,postdatetime,postaccountid) "
                             "values (?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    BindColumns(q, row);
    if (!q.exec())
        return QueryError(q, "保存打印样式失败：");
    // The key is set only after a successful insert; on failure the caller's recId stays
    // unchanged.
    row.recId = q.lastInsertId().toInt();
    return Status::Ok();
}

Status UpdatePrintCfg(LocalDbConnection& conn, const PrintCfgRow& row) {
    if (Status st = conn.open(); !st)
        return st;
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("update printcfg set stylename=?,DefaultName=?,MydefineName=?,PrintFile=?,"
                             "remark=?,defaultstyle=?,curno=?,flag1=?,flag2=?,qty=?,postop=?,"
                             "postdatetime=?,postaccountid=? where RecID=?"));
    BindColumns(q, row);
    // The key goes last because its marker stands in the where clause, after the 13 column
    // markers.
    q.addBindValue(row.recId);
    if (!q.exec())
        return QueryError(q, "保存打印样式失败：");
    // SQL sees an update that matches no row as a success, so a style deleted in the meantime is
    // only noticed by this count.
    if (q.numRowsAffected() != 1)
        return Status::Error("保存打印样式失败：该打印样式已不存在！");
    return Status::Ok();
}

Status DeletePrintCfg(LocalDbConnection& conn, int recId) {
    if (Status st = conn.open(); !st)
        return st;
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("delete from printcfg where RecID=?"));
    q.addBindValue(recId);
    if (!q.exec())
        return QueryError(q, "删除打印样式失败：");
    // Deleting the same key twice thus fails the second time.
    if (q.numRowsAffected() != 1)
        return Status::Error("删除打印样式失败：该打印样式已不存在！");
    return Status::Ok();
}

bool IsPlainPrintFileName(const QString& name) {
    // The limit counts UTF-8 bytes, not characters: 66 Chinese characters of three bytes each make
    // 198 and pass, 67 make 201 and fail.
    if (name.isEmpty() || name.toUtf8().size() > 200 || name.startsWith(u'.')) return false;
    if (name.contains(u'/') || name.contains(u'\\') || name.contains(u':') || name.contains(QLatin1String("..")))
        return false;
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    return true;
}

}  // namespace qv
