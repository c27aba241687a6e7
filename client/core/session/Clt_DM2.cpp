#include "client/core/session/Clt_DM2.h"

#include <QColor>
#include <QCoreApplication>
#include <QSqlQuery>
#include <QThread>
#include <stdexcept>

#include "common/money/Amounts.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/grid/GridStyles.h"
#include "client/platform/localdb/LocalDb.h"
#include "client/platform/widgets/Localizer.h"

namespace qv {

namespace {

QList<QPixmap> StatusPictures(const std::vector<std::pair<QColor, QString>>& items) {
    QList<QPixmap> out;
    for (const auto& [color, glyph] : items) out.append(DrawnStatusPixmap(color, glyph, 24));
    return out;
}

QString WebBase() {
    return gMakerWebUrl.isEmpty() ? QString()
                                  : gMakerWebUrl + QStringLiteral("/down/upload/soft/x86/") + VersionText() +
                                        QStringLiteral("/c/");
}

}  // namespace

TClt_DM1::TClt_DM1(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("Clt_DM1"));
    const QColor green(46, 160, 67), orange(230, 140, 20), grey(140, 140, 140), red(200, 50, 50), blue(40, 110, 200),
        purple(130, 80, 180), teal(20, 150, 150), brown(150, 100, 50);
    cxImgs_PrintStatus = StatusPictures({{orange, QStringLiteral("待")}, {green, QStringLiteral("印")}});
    cxImgs_BillStatus = StatusPictures({{orange, QStringLiteral("待")},
                                        {green, QStringLiteral("审")},
                                        {grey, QStringLiteral("废")},
                                        {red, QStringLiteral("删")},
                                        {blue, QStringLiteral("改")},
                                        {purple, QStringLiteral("印")},
                                        {teal, QStringLiteral("退")},
                                        {brown, QStringLiteral("其")}});
    cxImgs_BillSource = StatusPictures({{blue, QStringLiteral("电")}, {teal, QStringLiteral("手")}});
    QList<QPixmap> pact;
    const QColor pactColors[] = {green, blue, orange, red, grey, purple, teal, brown, green.darker(130),
                                 blue.darker(130), red.darker(130)};
    for (int i = 0; i < 11; ++i) pact.append(DrawnStatusPixmap(pactColors[i], QString::number(i + 1), 24));
    cxImgs_PactStatus = pact;
    DataModuleCreate();
}

TClt_DM1::~TClt_DM1() {
    CloseLocalData();
    if (Clt_DM1 == this) Clt_DM1 = nullptr;
}

void TClt_DM1::OpenLocalData() {
    // The upgrade component: its own version number and the addresses of
    // this version's information file and setup program.
    AutoUpgrader1.VersionNumber = QStringLiteral("7");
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
        Con_Print.reset();
        throw std::runtime_error(s.message());
    }
    Query_Print = std::make_unique<QSqlQuery>(Con_Print->database());

    // Without the file the widgets keep their built-in texts; a broken file is ignored.
    try {
        LocalizerActive = Localizer::instance().activate(gExeDir);
    } catch (...) {
        LocalizerActive = false;
    }
}

void TClt_DM1::AddConnectionDefs() {
    try {
        ConfigureLocalDbs(gExeDir, LocalDbDefinitions{gConDefConCfg, gConDefGridCfg, gConDefPrintCfg});
    } catch (...) {
        // A later reader of a missing definition reports it.
    }
}

void TClt_DM1::CloseLocalData() {
    Query_Print.reset();
    if (Con_Print) Con_Print->close();
    Con_Print.reset();
}

void TClt_DM1::DataModuleCreate() {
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
    auto param = [&](int i) { return i < params.size() ? params.at(i) : QVariant(); };
    if (name == QLatin1String("AMTTOCN"))
        return QString::fromStdString(AmountInWords(param(0).toDouble()));
    if (name == QLatin1String("NUMTOCN"))
        return QString::fromStdString(DigitToCapital(param(0).toString().toStdString()));
    if (name == QLatin1String("AMTTONUM"))
        return QString::fromStdString(AmountDigit(param(0).toInt(), param(1).toDouble()));
    return QVariant();
}

// The ten styles are defined once, with the grid that draws them.
const GridStyles& TClt_DM1::cxStyleRepository1() const { return DataModuleGridStyles(); }

SharedPairLock::SharedPairLock(std::mutex& m) : m_(m) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread()) {
        while (!m_.try_lock()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
    } else {
        m_.lock();
    }
}

SharedPairLock::~SharedPairLock() { m_.unlock(); }

}  // namespace qv
