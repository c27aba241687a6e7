#pragma once
// A program folder of its own for each test: the three local databases
// copied from the build's bin folder and an optional config.ini, the data
// module started on it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/localdb/LocalDb.h"
#include "client/shell/startup/StartupLogic.h"

extern int gTerminateCalls;

class ProgramFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char* db : {"cltconcfg.mdb", "cltgridcfg.mdb", "cltprintcfg.mdb"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_BIN_DIR "/") + QString::fromLatin1(db), path(db)));
        for (const char* db : {"cltconcfg.mdb", "cltgridcfg.mdb", "cltprintcfg.mdb"})
            QFile::setPermissions(path(db), QFile::ReadOwner | QFile::WriteOwner);
        qv::gExeDir = dir_.path();
    }
    void TearDown() override {
        delete qv::Clt_DM1;
        qv::Clt_DM1 = nullptr;
    }
    QString path(const char* name) const { return dir_.path() + u'/' + QString::fromUtf8(name); }
    void writeConfig(const QByteArray& text) {
        QFile f(path("config.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The shared texts read config.ini; the data module configures the local databases.
    bool startDataModule(QString* message = nullptr) {
        qv::InitGlobalTexts();
        return qv::StartDataModule(message);
    }
    QTemporaryDir dir_;
};
