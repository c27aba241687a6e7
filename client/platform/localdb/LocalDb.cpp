/*
 * Locates the local database files and manages Qt SQL connections to them. The program folder and
 * definition names are process-wide values behind one lock, set by ConfigureLocalDbs and copied
 * out by the getters. A connection takes them when it opens, registers itself with Qt under a
 * fresh name and proves with a small query that the file is a database. That name is the
 * connection's whole state: it is empty while nothing is registered, and close, isOpen and
 * database all start from it.
 */
#include "client/platform/localdb/LocalDb.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace qv {

namespace {

// Guards gProgramDir and gNames. It is not recursive, so the getters must not be called with it
// held; the serial number is atomic and needs no lock.
QMutex gConfigLock;
QString gProgramDir;
LocalDbDefinitions gNames;
std::atomic<quint64> gConnectionSerial{0};

std::string Utf8(const QString& s) { return s.toStdString(); }

}  // namespace

QString LocalDbFileName(LocalDb db) {
    switch (db) {
    case LocalDb::ConCfg: return QStringLiteral("cltconcfg.mdb");
    case LocalDb::GridCfg: return QStringLiteral("cltgridcfg.mdb");
    case LocalDb::PrintCfg: return QStringLiteral("cltprintcfg.mdb");
    }
    return {};
}

// With guidText "G" and versionText "1", GridCfg gives "G_Pool_Clt_GridCfg_1".
QString LocalDbDefinitionName(LocalDb db, const QString& guidText, const QString& versionText) {
    QString middle;
    switch (db) {
    case LocalDb::ConCfg: middle = QStringLiteral("Pool_Clt_ConCfg_"); break;
    case LocalDb::GridCfg: middle = QStringLiteral("Pool_Clt_GridCfg_"); break;
    case LocalDb::PrintCfg: middle = QStringLiteral("Pool_Clt_PrintCfg_"); break;
    }
    return guidText + QLatin1Char('_') + middle + versionText;
}

QList<LocalDb> MissingLocalDbFiles(const QString& programDir) {
    QList<LocalDb> missing;
    for (LocalDb db : {LocalDb::ConCfg, LocalDb::GridCfg, LocalDb::PrintCfg}) {
        QFileInfo fi(programDir + QLatin1Char('/') + LocalDbFileName(db));
        // A folder with the file's name counts as missing too.
        if (!fi.isFile())
            missing.append(db);
    }
    return missing;
}

void ConfigureLocalDbs(const QString& programDir, const LocalDbDefinitions& names) {
    QMutexLocker lock(&gConfigLock);
    gProgramDir = programDir;
    gNames = names;
}

QString LocalDbProgramDir() {
    QMutexLocker lock(&gConfigLock);
    return gProgramDir;
}

QString LocalDbDefinition(LocalDb db) {
    QMutexLocker lock(&gConfigLock);
    switch (db) {
    case LocalDb::ConCfg: return gNames.conCfg;
    case LocalDb::GridCfg: return gNames.gridCfg;
    case LocalDb::PrintCfg: return gNames.printCfg;
    }
    return {};
}

QString LocalDbFilePath(LocalDb db) {
    return LocalDbProgramDir() + QLatin1Char('/') + LocalDbFileName(db);
}

// Nothing is looked up yet, so such an object may be made before ConfigureLocalDbs has run, as
// long as it is opened afterwards.
LocalDbConnection::LocalDbConnection(LocalDb db) : db_(db), configured_(true) {}

LocalDbConnection::LocalDbConnection(LocalDb db, const QString& filePath, const QString& definitionName)
    : db_(db), path_(filePath), definition_(definitionName) {}

LocalDbConnection::~LocalDbConnection() { close(); }

// An open connection reports the file it really opened; a closed configured one follows the
// current settings.
QString LocalDbConnection::filePath() const { return configured_ && !isOpen() ? LocalDbFilePath(db_) : path_; }

Status LocalDbConnection::open() {
    if (isOpen())
        return Status::Ok();
    // Taken anew on each opening, so closing and reopening picks up a changed folder.
    if (configured_) {
        path_ = LocalDbFilePath(db_);
        definition_ = LocalDbDefinition(db_);
    }
    QFileInfo fi(path_);
    // Must come before the driver opens the file, because SQLite creates a missing one by default.
    if (!fi.isFile())
        return Status::Error(Utf8(QStringLiteral("本地数据库文件不存在：") + path_));
    // Unique per connection: Qt keeps connections by name, process-wide.
    const QString base = definition_.isEmpty() ? LocalDbFileName(db_) : definition_;
    // Without a definition name this gives, for example, "cltgridcfg.mdb#3". The atomic increment
    // keeps two threads from getting the same number.
    connName_ = base + QLatin1Char('#') + QString::number(++gConnectionSerial);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName_);
        if (!db.isValid()) {
            QSqlDatabase::removeDatabase(connName_);
            connName_.clear();
            return Status::Error(Utf8(QStringLiteral("缺少SQLite数据库驱动（QSQLITE）！")));
        }
        db.setDatabaseName(path_);
        // Another reader (or the print catalogue connection of the run) may
        // hold the file at the same moment; wait for it instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            const QString err = db.lastError().text();
            // Qt wants no QSqlDatabase handle left when a connection is removed, so the local one
            // is emptied first.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connName_);
            // An empty name marks the object as closed again, so open can be retried and close has
            // nothing to do.
            connName_.clear();
            return Status::Error(Utf8(QStringLiteral("打开本地数据库失败：") + path_ +
                                      QStringLiteral("\r\n") + err));
        }
        // A file that is not a database opens without complaint; the first
        // statement tells.
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
            const QString err = probe.lastError().text();
            // The query refers to the connection as well and has to be released before it is
            // closed and removed.
            probe = QSqlQuery();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connName_);
            connName_.clear();
            return Status::Error(Utf8(QStringLiteral("本地数据库文件已损坏：") + path_ +
                                      QStringLiteral("\r\n") + err));
        }
    }
    return Status::Ok();
}

void LocalDbConnection::close() {
    if (connName_.isEmpty())
        return;
    {
        // The false asks for the registered connection without opening it. The inner block ends
        // the handle's life before removeDatabase below.
        QSqlDatabase db = QSqlDatabase::database(connName_, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(connName_);
    connName_.clear();
}

bool LocalDbConnection::isOpen() const {
    if (connName_.isEmpty())
        return false;
    return QSqlDatabase::database(connName_, false).isOpen();
}

// Gives a handle that shares this connection, or an invalid one when it is not registered. Callers
// must drop the handle and their queries before close runs.
QSqlDatabase LocalDbConnection::database() const {
    if (connName_.isEmpty())
        return QSqlDatabase();
    return QSqlDatabase::database(connName_, false);
}

}  // namespace qv
