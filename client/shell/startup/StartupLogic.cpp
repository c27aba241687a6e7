/*
 * Derives the start-up's answers from paths, session globals and the local data, and hands
 * failures back as text for the caller to show.
 */
#include "client/shell/startup/StartupLogic.h"

#include <QFileInfo>
#include <exception>

#include "client/core/session/ClientIdentity.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/localdb/LocalDb.h"
#include "client/platform/widgets/Localizer.h"

namespace qv {

// "/opt/qv/client" gives "/opt/qv"; the length test keeps the root "/" from becoming empty.
QString ProgramFolderOf(const QString& programFile) {
    QString dir = QFileInfo(programFile).absolutePath();
    while (dir.size() > 1 && dir.endsWith(u'/')) dir.chop(1);
    return dir;
}

QString ApplicationTitle() { return gAppTitle + VersionText(); }

QString LocalFilesProblem(const QString& programDir) {
    // When several files are missing, the first in the list is the one named.
    const QList<LocalDb> missing = MissingLocalDbFiles(programDir);
    if (missing.isEmpty()) return QString();
    switch (missing.first()) {
        case LocalDb::ConCfg: return QStringLiteral("客户端连接配置文件丢失！");
        case LocalDb::GridCfg: return QStringLiteral("客户端表格配置文件丢失！");
        case LocalDb::PrintCfg: return QStringLiteral("客户端打印配置文件丢失！");
    }
    return QString();
}

// A null message is allowed and drops the reason. The texts are loaded from gExeDir, which must be
// set before this call.
bool StartDataModule(QString* message) {
    QString error;
    const bool ok = CreateDataModule(&error);
    if (!ok) {
        if (message) *message = QStringLiteral("系统启动失败！详细信息：") + error;
        return false;
    }
    // Without the file the widgets keep their built-in texts; a broken file is ignored.
    try {
        Localizer::instance().activate(gExeDir);
    } catch (...) {
    }
    return true;
}

// Server 120 with client 118 gives ServerNewer; equal numbers give Equal.
BuildComparison CompareBuilds(int serverBuild, int clientBuild) {
    if (serverBuild == clientBuild) return BuildComparison::Equal;
    return clientBuild < serverBuild ? BuildComparison::ServerNewer : BuildComparison::ClientNewer;
}

QString ClientNewerText() {
    return QStringLiteral("您当前使用的客户端版本高于服务器版本，请使用在线升级或下载安装最新的服务器版本！");
}

// Reads gServerPort at the call, so the server must have been chosen before.
QString LoginClientText() { return GetClientAddressText() + u':' + QString::number(gServerPort); }

}  // namespace qv
