#pragma once
// The real application server, started on a free loopback port with a
// temporary data folder and a known administrator password, and a login
// through the client's own request layer.
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class RealServer {
public:
    static constexpr const char* kAdminPassword = "E2e-Admin-7";
    RealServer();
    ~RealServer();
    bool started() const { return started_; }
    int port() const { return port_; }
    QString log() const;
    // Points the client at this server and logs in as "admin" of "演示账套";
    // empty on success, else what went wrong.
    QString login();
    // Suspends or resumes the process (a stopped server: connections wait, nothing answers).
    void pause(bool on);

private:
    QTemporaryDir data_;
    QProcess process_;
    int port_ = 0;
    bool started_ = false;
};
