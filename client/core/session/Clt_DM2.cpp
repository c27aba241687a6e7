/*
 * Builds and closes what the windows share, answers the functions that report templates call, and
 * takes the locks of the shared client and table pairs. The constructor only fills the function
 * list; OpenLocalData must follow before the print-style query can be used. CloseLocalData undoes
 * the connection part and is also run by the destructor.
 */
#include "client/core/session/Clt_DM2.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QThread>
#include <stdexcept>

#include "common/money/Amounts.h"
#include "client/core/session/Globals.h"
#include "client/platform/localdb/LocalDb.h"

namespace qv {

namespace {

QString WebBase() {
    return gMakerWebUrl.isEmpty() ? QString()
                                  : gMakerWebUrl + QStringLiteral("/down/upload/soft/x86/") + VersionText() +
                                        QStringLiteral("/c/");
}

}  // namespace

TClt_DM1::TClt_DM1(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("Clt_DM1"));
    DataModuleCreate();
}

TClt_DM1::~TClt_DM1() {
    CloseLocalData();
    // The global is cleared only while it still names this object, so destroying another instance
    // leaves it alone.
    if (Clt_DM1 == this) Clt_DM1 = nullptr;
}

void TClt_DM1::OpenLocalData() {
    // The upgrade component: its own version number and the addresses of
    // this version's information file and setup program.
    AutoUpgrader1.VersionNumber = QStringLiteral("7");
    // Cleared first so that a second call does not list the setup program twice.
    AutoUpgrader1.Files.clear();
    const QString base = WebBase();
    if (!base.isEmpty()) {
        AutoUpgrader1.Files.append(base + QStringLiteral("cltupdate.exe"));
        AutoUpgrader1.InfoFileURL = base + QStringLiteral("clt.inf");
    } else {
        AutoUpgrader1.InfoFileURL.clear();
    }

    AddConnectionDefs();

    CloseLocalData();
    Con_Print = std::make_unique<LocalDbConnection>(LocalDb::PrintCfg);
    if (Status s = Con_Print->open(); !s) {
        // Dropped before the throw, so that no unopened connection stays behind in the member.
        Con_Print.reset();
        throw std::runtime_error(s.message());
    }
    // The query is bound to the open database, so it can be made only after the connection
    // succeeds.
    Query_Print = std::make_unique<QSqlQuery>(Con_Print->database());
}

void TClt_DM1::AddConnectionDefs() {
    try {
        ConfigureLocalDbs(gExeDir, LocalDbDefinitions{gConDefConCfg, gConDefGridCfg, gConDefPrintCfg});
    } catch (...) {
        // A later reader of a missing definition reports it.
    }
}

void TClt_DM1::CloseLocalData() {
    // The query goes before its connection, because Qt wants no query left on a database that is
    // being closed. The null test lets this run repeatedly.
    Query_Print.reset();
    if (Con_Print) Con_Print->close();
    Con_Print.reset();
}

void TClt_DM1::DataModuleCreate() {
    // This list only describes the functions. The calls are matched by name in
    // frxReport1UserFunction, so a new function needs an entry in both places.
    userFunctions_ = {
        {QStringLiteral("function AmtToCN(dAmt: Double): String;"), QStringLiteral("小写金额转大写"),
         QStringLiteral("小写金额转大写的函数")},
        {QStringLiteral("function NumToCN(sTmp: String): String;"), QStringLiteral("数字转大写"),
         QStringLiteral("数字转大写的函数")},
        {QStringLiteral("function AmtToNum(iFlag: Integer,dMoney: Double): String;"), QStringLiteral("金额转数字"),
         QStringLiteral("金额转数字的函数")},
    };
}

QVariant TClt_DM1::frxReport1UserFunction(const QString& methodName, const QVariantList& params) const {
    const QString name = methodName.toUpper();
    // A missing parameter becomes an invalid QVariant, which reads as 0 or an empty text instead
    // of running past the list.
    auto param = [&](int i) { return i < params.size() ? params.at(i) : QVariant(); };
    if (name == QLatin1String("AMTTOCN"))
        return QString::fromStdString(AmountInWords(param(0).toDouble()));
    if (name == QLatin1String("NUMTOCN"))
        return QString::fromStdString(DigitToCapital(param(0).toString().toStdString()));
    if (name == QLatin1String("AMTTONUM"))
        return QString::fromStdString(AmountDigit(param(0).toInt(), param(1).toDouble()));
    return QVariant();
}


SharedPairLock::SharedPairLock(std::mutex& m) : m_(m) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        // Event handlers can run inside this wait, so the caller's state may change before the
        // lock is held. The mutex is not recursive: a thread that already holds this pair must not
        // ask for it again.
        while (!m_.try_lock()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // The short sleep keeps the loop from using a full processor core when no events are
            // pending.
            QThread::msleep(2);
        }
    } else {
        m_.lock();
    }
}

SharedPairLock::~SharedPairLock() { m_.unlock(); }

}  // namespace qv
