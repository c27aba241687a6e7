#pragma once
// A program folder of its own (the local databases, the samples in "Print_bak",
// an empty "Print") with the data module started on it, the real server with
// three receipts of two owners and their lines, and the sample receipt made
// into a style of the catalogue.
#include <gtest/gtest.h>

#include <QDir>
#include <QSqlQuery>
#include <QFile>
#include <QTemporaryDir>

#include "client/charging/printstyles/StyleCatalogue.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/localdb/PrintCfg.h"
#include "tests/support/client/PdfText.h"
#include "tests/support/e2e/RealServer.h"

namespace qv::test {

class PrintFixture : public LoggedInServerTest {
protected:
    void SetUp() override {
        LoggedInServerTest::SetUp();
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
        gExeDir = dir_.path();
        delete Clt_DM1;
        Clt_DM1 = nullptr;
        QString error;
        ASSERT_TRUE(CreateDataModule(&error)) << error.toStdString();
        {
            // From an empty catalogue: the styles are the test's own, not the ones the program comes with.
            QSqlQuery q(Clt_DM1->Con_Print->database());
            ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM printcfg")));
        }
        seedReceipts();
        styleId = addStyle(QStringLiteral("标准收据"), QStringLiteral("（业主联）"), 2);
    }
    void TearDown() override {
        delete Clt_DM1;
        Clt_DM1 = nullptr;
        LoggedInServerTest::TearDown();
    }

    QString path(const char* name) const { return dir_.path() + u'/' + QString::fromUtf8(name); }

    void seedReceipts() {
        ASSERT_EQ(server->exec("INSERT INTO aa_department(departmentid, name, useflag) VALUES(41, '印刷小区', 0)"), "");
        ASSERT_EQ(server->exec("INSERT INTO aa_house(houseid, name, tablecode, departmentid, useflag) VALUES "
                               "(51, '赵一', 'P-101', 41, 0), (52, '钱二', 'P-102', 41, 0)"),
                  "");
        ASSERT_EQ(server->exec("INSERT INTO aa_chargeitem(chargeitemid, name, tablecode, chargeflag, useflag) VALUES "
                               "(61, '印刷物业费', 'PF02', 0, 0), (62, '印刷水费', 'PF01', 1, 0), "
                               "(63, '印刷停车费', 'PF03', 0, 0)"),
                  "");
        ASSERT_EQ(server->exec("INSERT INTO ss_sale(saleid, billcode, billdate, houseid, departmentid, ys_amt, ss_amt, "
                               "billstate, printqty) VALUES "
                               "(71, 'PSK-071', '2026-05-01', 51, 41, 123.5, 123.5, 1, 0), "
                               "(72, 'PSK-072', '2026-05-02', 52, 41, 88, 88, 1, 0), "
                               "(73, 'PSK-073', '2026-05-03', 51, 41, 9.06, 9.06, 1, 0)"),
                  "");
        ASSERT_EQ(server->exec("INSERT INTO ss_saledetail(saleid, chargeitemid, amt, d_remark) VALUES "
                               "(71, 61, 100, '五月一'), (71, 62, 23.5, '五月二'), (72, 63, 88, '五月三'), "
                               "(73, 62, 9.06, '五月四')"),
                  "");
    }

    // The sample receipt copied to the style's template, the row written as the editor writes it.
    int addStyle(const QString& name, const QString& title, int qty, int flag2 = 0) {
        int curno = 0;
        EXPECT_TRUE(NextStyleNumber(*Clt_DM1->Con_Print, 0, flag2, curno));
        PrintCfgRow row;
        row.stylename = name;
        row.defaultName = StyleTypeName(flag2);
        row.mydefineName = title.isNull() ? QStringLiteral("") : title;  // the columns take no NULL
        row.remark = QStringLiteral("");
        row.printFile = StyleFileName(0, flag2, curno);
        row.curno = curno;
        row.flag2 = flag2;
        row.qty = qty;
        EXPECT_TRUE(QFile::copy(*SamplePath(0, flag2), *TemplatePath(row.printFile)));
        const Status saved = InsertPrintCfg(*Clt_DM1->Con_Print, row);
        EXPECT_TRUE(saved.ok()) << saved.message();
        return row.recId;
    }

    static QString PdfText(const QString& pdf) { return PdfLayoutText(pdf); }

    QTemporaryDir dir_;
    int styleId = 0;
};

}  // namespace qv::test
