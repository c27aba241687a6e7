/*
 * Reads and rewrites section "Other" of an ini file. Each function loads the file afresh, so
 * nothing is cached and a write shows up at the next read. Both readers start from a default
 * struct and hand it back unchanged when the file does not load.
 */
#include "client/shell/startup/ClientSettings.h"

#include "client/core/session/Globals.h"
#include "client/shell/startup/IniFile.h"
#include "client/platform/system/ProtectedText.h"

namespace qv {

namespace {
const QString kOther = QStringLiteral("Other");
}

QString ConfigIniPath() { return gExeDir + QStringLiteral("/config.ini"); }

ConnectCredentials LoadConnectCredentials(const QString& iniPath) {
    ConnectCredentials c;
    IniFile ini;
    if (!ini.load(iniPath)) return c;
    const QString user = ini.value(kOther, QStringLiteral("dsauthuser"));
    const QString password = ini.value(kOther, QStringLiteral("dsauthpassword"));
    if (!user.isEmpty()) c.user = user;
    if (!password.isEmpty()) c.password = password;
    return c;
}

RememberedLogin ReadRememberedLogin(const QString& iniPath) {
    RememberedLogin r;
    IniFile ini;
    if (!ini.load(iniPath)) return r;
    // A missing key reads as "0", which the login dialog takes as nothing remembered.
    ParseWholeNumber(ini.value(kOther, QStringLiteral("dbid"), QStringLiteral("0")), &r.dbid);
    r.dbname = ini.value(kOther, QStringLiteral("dbname"));
    ParseWholeNumber(ini.value(kOther, QStringLiteral("myid"), QStringLiteral("0")), &r.myid);
    r.myname = ini.value(kOther, QStringLiteral("myname"));
    // A stored form that cannot be read costs only the password; ids and names still fill the
    // dialog.
    r.password = UnprotectText(ini.value(kOther, QStringLiteral("mypwd"))).value_or(QString());
    return r;
}

bool WriteRememberedLogin(const QString& iniPath, const RememberedLogin& login, bool remember) {
    IniFile ini;
    if (!ini.load(iniPath)) return false;
    // Forgetting runs through the same five writes with a default login, so no value of an earlier
    // login stays behind.
    const RememberedLogin none;
    const RememberedLogin& l = remember ? login : none;
    ini.setValue(kOther, QStringLiteral("dbid"), QString::number(l.dbid));
    ini.setValue(kOther, QStringLiteral("dbname"), l.dbname);
    ini.setValue(kOther, QStringLiteral("myid"), QString::number(l.myid));
    ini.setValue(kOther, QStringLiteral("myname"), l.myname);
    ini.setValue(kOther, QStringLiteral("mypwd"), ProtectText(l.password).value_or(QString()));
    return ini.save(iniPath);
}

}  // namespace qv
