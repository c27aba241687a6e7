#pragma once
// What the home-page tests share: a loopback server standing in for the
// application server, the columns of its tables, and a private program folder
// with copies of the local databases the build made.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "client/core/session/Globals.h"
#include "client/platform/localdb/LocalDb.h"
#include "tests/support/client/StandInServer.h"

namespace hometest {

using standin::BodyOf;
using standin::DataReply;
using standin::Fill;
using standin::Json;
using standin::MethodPath;
using standin::TableSpec;

// A stand-in application server: the tests give it replies per method.
struct AppServer : standin::StandInServer {
    void table(const std::string& method, const TableSpec& shape) { reply(method, DataReply(shape)); }
};

// The columns of the notices and of the reminder counts the page is built from.
inline const standin::Fields kNoticeFields{{"title", qv::FieldType::WideString},
                                           {"by_op", qv::FieldType::WideString},
                                           {"opdate", qv::FieldType::DateTime},
                                           {"callboardid", qv::FieldType::Int32}};
inline const standin::Fields kWarnCountFields{{"t_qkamt", qv::FieldType::Float}, {"t_yjamt", qv::FieldType::Float},
                                              {"t_ysamt", qv::FieldType::Float}, {"yzcnt", qv::FieldType::Int32},
                                              {"sfcnt", qv::FieldType::Int32},   {"htcnt", qv::FieldType::Int32},
                                              {"srcnt", qv::FieldType::Int32}};
// The columns of the print styles "PR_Warn/" answers with.
inline const standin::Fields kPrintStyleFields{{"PrintFile", qv::FieldType::WideString},
                                               {"postdatetime", qv::FieldType::DateTime},
                                               {"stylename", qv::FieldType::WideString},
                                               {"DefaultName", qv::FieldType::WideString},
                                               {"MydefineName", qv::FieldType::WideString},
                                               {"curno", qv::FieldType::Int32},
                                               {"flag1", qv::FieldType::Int32},
                                               {"flag2", qv::FieldType::Int32},
                                               {"qty", qv::FieldType::Int32},
                                               {"defaultstyle", qv::FieldType::Boolean},
                                               {"remark", qv::FieldType::WideString},
                                               {"postop", qv::FieldType::WideString},
                                               {"postaccountid", qv::FieldType::Int32}};

// A program folder of its own: gExeDir points at it, with copies of the
// three local databases and the "Navigator" folder of the build.
struct ProgramFolder {
    QTemporaryDir dir;
    QString saved = qv::gExeDir;
    ProgramFolder() {
        for (qv::LocalDb db : {qv::LocalDb::ConCfg, qv::LocalDb::GridCfg, qv::LocalDb::PrintCfg}) {
            const QString name = qv::LocalDbFileName(db);
            QFile::copy(QStringLiteral(QV_BIN_DIR "/") + name, dir.filePath(name));
            QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
        }
        QDir().mkpath(dir.filePath(QStringLiteral("Navigator/images")));
        const QDir nav(QStringLiteral(QV_BIN_DIR "/Navigator"));
        for (const QString& f : nav.entryList(QDir::Files)) QFile::copy(nav.filePath(f), dir.filePath("Navigator/" + f));
        const QDir img(QStringLiteral(QV_BIN_DIR "/Navigator/images"));
        for (const QString& f : img.entryList(QDir::Files))
            QFile::copy(img.filePath(f), dir.filePath("Navigator/images/" + f));
        qv::gExeDir = dir.path();
        qv::ConfigureLocalDbs(dir.path(), {QStringLiteral("{H}_Pool_Clt_ConCfg_22.2"),
                                           QStringLiteral("{H}_Pool_Clt_GridCfg_22.2"),
                                           QStringLiteral("{H}_Pool_Clt_PrintCfg_22.2")});
    }
    ~ProgramFolder() { qv::gExeDir = saved; }
    QString path(const QString& rel) const { return dir.filePath(rel); }
};

}  // namespace hometest
