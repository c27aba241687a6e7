#pragma once
// The client's own settings in "config.ini", section "Other": the connect
// credentials of the connection test and the remembered login. The
// remembered password is stored protected (ProtectedText.h), never plain.
#include <QString>

namespace qv {

inline constexpr const char* kDefaultDsAuthUser = "Iftcbt_Jqtdw";
inline constexpr const char* kDefaultDsAuthPassword = "Tab_Visit478";

// gExeDir + "/config.ini".
QString ConfigIniPath();

// "dsauthuser" and "dsauthpassword"; a missing or empty key keeps its default.
struct ConnectCredentials {
    QString user = QString::fromLatin1(kDefaultDsAuthUser);
    QString password = QString::fromLatin1(kDefaultDsAuthPassword);
};
ConnectCredentials LoadConnectCredentials(const QString& iniPath);

// "dbid", "dbname", "myid", "myname", "mypwd".
struct RememberedLogin {
    int dbid = 0;
    QString dbname;
    int myid = 0;
    QString myname;
    QString password;  // in the clear, in memory only; empty when the stored form cannot be read
};
RememberedLogin ReadRememberedLogin(const QString& iniPath);
// With remember, the login with its password in protected form; without,
// 0 and empty texts in all five keys. A password that cannot be protected
// (no usable key) is not remembered: "mypwd" is then empty. False when the
// file could not be written.
bool WriteRememberedLogin(const QString& iniPath, const RememberedLogin& login, bool remember);

}  // namespace qv
