#pragma once
// The three local configuration databases beside the program: "cltconcfg.mdb"
// (the chosen server), "cltgridcfg.mdb" (default grid columns and label
// captions) and "cltprintcfg.mdb" (print styles). They are SQLite files under
// their historical names, opened through Qt SQL's QSQLITE driver.
//
// Each file is known by a definition name that start-up makes once per run
// (a GUID text + "_Pool_Clt_ConCfg_" + version text, …). A reader opens a
// LocalDbConnection on its own thread, uses it and lets it go; Qt connections
// must not cross threads, so every connection gets a unique Qt name built on
// the definition name.
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include "common/Status.h"

namespace qv {

enum class LocalDb { ConCfg, GridCfg, PrintCfg };

// "cltconcfg.mdb", "cltgridcfg.mdb", "cltprintcfg.mdb".
QString LocalDbFileName(LocalDb db);
// guidText + "_Pool_Clt_ConCfg_" + versionText (GridCfg, PrintCfg likewise).
QString LocalDbDefinitionName(LocalDb db, const QString& guidText, const QString& versionText);

// The files among the three that are missing in programDir, in the order
// ConCfg, GridCfg, PrintCfg. Start-up turns the first into its message.
QList<LocalDb> MissingLocalDbFiles(const QString& programDir);

struct LocalDbDefinitions {
    QString conCfg;
    QString gridCfg;
    QString printCfg;
};

// Process-wide: the program folder and the three definition names. Set once by
// start-up on the main thread before any reader runs; readers on other threads
// only read them afterwards (a lock keeps late changes safe all the same).
void ConfigureLocalDbs(const QString& programDir, const LocalDbDefinitions& names);
QString LocalDbProgramDir();
QString LocalDbDefinition(LocalDb db);
QString LocalDbFilePath(LocalDb db);  // program folder + "/" + file name

// One open connection to one local database, on the thread that opened it.
// Opening never creates a missing file: a missing database is an error, so a
// wrong folder cannot leave empty look-alike files behind.
class LocalDbConnection {
public:
    // The configured folder and definition name, as they are when it opens.
    explicit LocalDbConnection(LocalDb db);
    // An explicit file (tests, tools); the definition name only labels the connection.
    LocalDbConnection(LocalDb db, const QString& filePath, const QString& definitionName);
    ~LocalDbConnection();
    LocalDbConnection(const LocalDbConnection&) = delete;
    LocalDbConnection& operator=(const LocalDbConnection&) = delete;

    Status open();
    void close();
    bool isOpen() const;
    LocalDb kind() const { return db_; }
    QString filePath() const;
    const QString& connectionName() const { return connName_; }
    QSqlDatabase database() const;

private:
    LocalDb db_;
    bool configured_ = false;  // path and name come from ConfigureLocalDbs()
    QString path_;
    QString definition_;
    QString connName_;
};

}  // namespace qv
