#pragma once
// The real quorvel-server with the administrator logged in, for the settings
// windows and server tools; other operators are written into the account
// set's file and logged in the way the login dialog does it.
#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/e2e/RealServer.h"
#include "tests/support/client/Screenshot.h"

namespace qv::test {

class SettingsE2e : public LoggedInServerTest {
protected:
    // Logs the operator with this staff number in to the demonstration account
    // set and sets the session globals; empty on success, else what went wrong.
    QString loginAs(const QString& tablecode, const QString& password) { return server->loginAs(tablecode, password); }
    // A new operator of the demonstration account set, written into its file
    // as an administrator would have set him up; his staff id.
    int addOperator(const std::string& tablecode, const std::string& password, const QStringList& rights,
                    bool administrator = false) {
        NewStaff s{tablecode, "操作员" + tablecode, "", password, {}, true, administrator, 0};
        for (const QString& r : rights) s.rights.push_back(r.toStdString());
        return server->addStaff(s);
    }
    // One value of the account set's file, "NO ROW" or "NULL".
    std::string scalar(const std::string& sql) { return server->scalar(sql); }
    std::filesystem::path backupDir() const { return server->dataDir() / "backup"; }
};

// The whole content of a file; empty when it cannot be read.
inline std::string FileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace qv::test
