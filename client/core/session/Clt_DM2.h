#pragma once
// The data module: what several windows share for the whole run, above all
// one HTTP client and one in-memory table per shared helper (grid layouts,
// label captions, category trees, text-message templates and queueing,
// printing, tier reads, fixed charge items), the print-style database's
// connection and query, the report's user functions and the upgrade
// component's addresses. What windows share to look alike (grid styles,
// status pictures, the component texts) lives with the widgets.
//
// Two jobs may run the same shared helper at once, so each client/table pair
// has its own lock: a helper holds it (SharedPairLock) from its first request
// to the last use of the table, synchronised steps included.
//
// Construction only builds the components; OpenLocalData() then makes the
// connection definitions, connects the print-style database (a failure is
// thrown: start-up cannot go on without it).
// CreateDataModule (Globals.h) does both: the program's one way to build it.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <mutex>
#include <vector>

#include "client/core/http/HttpClient.h"
#include "common/MemTable.h"

class QSqlQuery;

namespace qv {

class LocalDbConnection;

// A function the report templates may call, as the designer lists it.
struct ReportUserFunction {
    QString declaration;
    QString category;
    QString description;
};

// The online-upgrade component's run-time settings. Without a maker's web
// address both addresses are empty and no check is ever made.
struct UpgradeComponent {
    QString VersionNumber;  // "7"
    QString InfoFileURL;    // web address + "/down/upload/soft/x86/" + version text + "/c/clt.inf"
    QStringList Files;      // the one setup program: ".../c/cltupdate.exe"
};

class TClt_DM1 : public QObject {
    Q_OBJECT
public:
    explicit TClt_DM1(QObject* owner = nullptr);
    ~TClt_DM1() override;

    // Steps of the construction that need the program folder: upgrade
    // addresses, connection definitions, the print-style connection (throws
    // std::runtime_error with the reason when it cannot connect), localizer.
    void OpenLocalData();
    // The three definitions over the program folder's local databases.
    void AddConnectionDefs();
    // The exit: the print-style query and connection closed.
    void CloseLocalData();

    // The report's user-function handler: "AmtToCN", "NumToCN" and "AmtToNum"
    // (names in any letter case); an invalid value for any other name.
    QVariant frxReport1UserFunction(const QString& methodName, const QVariantList& params) const;
    const std::vector<ReportUserFunction>& RegisteredUserFunctions() const { return userFunctions_; }

    HttpClient NetHttp_Base;

    HttpClient NHP_Treeview;
    MemTable FDM_Treeview;
    std::mutex Lock_Treeview;

    HttpClient NHP_GridCfg;
    MemTable FDM_GridCfg;
    std::mutex Lock_GridCfg;

    HttpClient NHP_LabelCfg;
    MemTable FDM_LabelCfg;
    std::mutex Lock_LabelCfg;

    HttpClient NHP_Print;
    MemTable FDM_Print1, FDM_Print2, FDM_Print3, FDM_Print4, FDM_Print5;
    std::mutex Lock_Print;

    HttpClient NHP_CalcStep;
    MemTable FDM_CalcStep;
    std::mutex Lock_CalcStep;

    HttpClient NHP_FixChargeitem;
    MemTable FDM_FixChargeitem;
    std::mutex Lock_FixChargeitem;

    HttpClient NHP_SmsTmplate1;
    MemTable FDM_SmsTmplate1;
    std::mutex Lock_SmsTmplate1;

    HttpClient NHP_SmsTmplate2;
    MemTable FDM_SmsTmplate2;
    std::mutex Lock_SmsTmplate2;

    HttpClient NHP_SendSms;
    std::mutex Lock_SendSms;

    // The print-style database, connected for the whole run. Main thread
    // only: a job opens a connection of its own.
    std::unique_ptr<LocalDbConnection> Con_Print;
    std::unique_ptr<QSqlQuery> Query_Print;

    UpgradeComponent AutoUpgrader1;

private:
    void DataModuleCreate();
    std::vector<ReportUserFunction> userFunctions_;
};

// Holds one shared pair's lock. On the main thread it keeps handling events
// while it waits, so a job that holds the lock can still run its synchronised
// steps and finish.
class SharedPairLock {
public:
    explicit SharedPairLock(std::mutex& m);
    ~SharedPairLock();
    SharedPairLock(const SharedPairLock&) = delete;
    SharedPairLock& operator=(const SharedPairLock&) = delete;

private:
    std::mutex& m_;
};

}  // namespace qv
