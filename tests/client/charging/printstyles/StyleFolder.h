#pragma once
// A program folder of the test's own: the local databases (the catalogue emptied), the
// samples in "Print_bak" and an empty "Print", the data module started on it.
#include <gtest/gtest.h>

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QFile>
#include <QTemporaryDir>

#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"

class StyleFolder : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        for (const char* db : {"cltconcfg.mdb", "cltgridcfg.mdb", "cltprintcfg.mdb"}) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_BIN_DIR "/") + QString::fromLatin1(db), path(db)));
            QFile::setPermissions(path(db), QFile::ReadOwner | QFile::WriteOwner);
        }
        ASSERT_TRUE(QDir().mkpath(path("Print")));
        ASSERT_TRUE(QDir().mkpath(path("Print_bak")));
        for (const char* s : {"Sample_Receipt.fr3", "Sample_Deposit_S.fr3", "Sample_Deposit_T.fr3"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_BIN_DIR "/Print_bak/") + QString::fromLatin1(s),
                                    path("Print_bak/") + QString::fromLatin1(s)));
        qv::gExeDir = dir_.path();
        qv::InitGlobalTexts();
        QString error;
        ASSERT_TRUE(qv::CreateDataModule(&error)) << error.toStdString();
        // The rules are tried from an empty catalogue; the default styles the program comes with
        // are tested on their own (keepShippedStyles).
        if (!keepShippedStyles) {
            QSqlQuery q(conn().database());
            ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM printcfg"))) << q.lastError().text().toStdString();
        }
    }
    void TearDown() override {
        delete qv::Clt_DM1;
        qv::Clt_DM1 = nullptr;
    }
    QString path(const char* name) const { return dir_.path() + u'/' + QString::fromUtf8(name); }
    qv::LocalDbConnection& conn() { return *qv::Clt_DM1->Con_Print; }
    QTemporaryDir dir_;
    bool keepShippedStyles = false;  // set before SetUp
};
