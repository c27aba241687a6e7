#pragma once
// The real quorvel-server with a temporary data folder, spoken to through the
// client's own request layer; operators are logged in the way the login dialog
// does it and the session globals are set from the reply.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <string>

#include "ServerProcess.h"

class QWidget;

namespace qv::test {

class SettingsE2e : public ::testing::Test {
protected:
    static constexpr const char* kAdminPassword = "E2e-Admin-7";

    void SetUp() override;
    void TearDown() override;

    // Logs the operator with this staff number in to the demonstration account
    // set and sets the session globals; empty on success, else what went wrong.
    QString loginAs(const QString& tablecode, const QString& password);
    // A new operator of the demonstration account set, written into its file
    // as an administrator would have set him up; his staff id.
    int addOperator(const std::string& tablecode, const std::string& password, const QStringList& rights,
                    bool administrator = false);
    // One value of the account set's file, "NO ROW" or "NULL".
    std::string scalar(const std::string& sql);
    std::filesystem::path accountFile() const;
    std::filesystem::path backupDir() const;

    std::unique_ptr<ServerProcess> server;
    int accountId = 0;
};

// Saves a grab of the window into $QV_SHOTS_DIR/<name>.png when that folder is set.
void SaveShot(QWidget* w, const QString& name);

}  // namespace qv::test
