#pragma once
// Copies of the three databases the build made, in a folder of their own, so
// tests can write to them without touching bin/.
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

#include "client/platform/localdb/LocalDb.h"

struct LocalDbFixture : ::testing::Test {
    QTemporaryDir dir;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (qv::LocalDb db : {qv::LocalDb::ConCfg, qv::LocalDb::GridCfg, qv::LocalDb::PrintCfg}) {
            const QString name = qv::LocalDbFileName(db);
            ASSERT_TRUE(QFile::copy(QStringLiteral(QV_BIN_DIR "/") + name, dir.filePath(name)))
                << name.toStdString() << " missing in " << QV_BIN_DIR;
            QFile::setPermissions(dir.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
        }
        qv::ConfigureLocalDbs(dir.path(), {QStringLiteral("{G}_Pool_Clt_ConCfg_22.2"),
                                           QStringLiteral("{G}_Pool_Clt_GridCfg_22.2"),
                                           QStringLiteral("{G}_Pool_Clt_PrintCfg_22.2")});
    }

    // Runs statements straight on a file, bypassing the access layer.
    static void Exec(qv::LocalDbConnection& conn, const QString& sql) {
        ASSERT_TRUE(conn.open().ok());
        QSqlQuery q(conn.database());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    static QVariant Scalar(qv::LocalDbConnection& conn, const QString& sql) {
        EXPECT_TRUE(conn.open().ok());
        QSqlQuery q(conn.database());
        EXPECT_TRUE(q.exec(sql) && q.next()) << sql.toStdString();
        return q.value(0);
    }
};
