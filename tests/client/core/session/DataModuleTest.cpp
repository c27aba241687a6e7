// The data module: construction order, definitions, the print-style
// connection, the report's user functions, upgrade addresses, localizer,
// styles and pictures.
#include <gtest/gtest.h>

#include "tests/support/client/QStringPrinter.h"

#include <QSqlQuery>

#include "common/money/Amounts.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/platform/widgets/grid/GridStyles.h"
#include "client/platform/widgets/Localizer.h"
#include "tests/support/client/ShellFixture.h"

using namespace qv;

using DataModule = ProgramFolder;

// User function names match in any letter case. The calls go straight to the handler that the
// report would use, so no report has to be loaded. Arguments arrive as variants, and a number may
// come as text.
TEST_F(DataModule, ReportUserFunctionsInAnyLetterCase) {
    ASSERT_TRUE(startDataModule());
    const TClt_DM1& dm = *Clt_DM1;
    EXPECT_EQ(dm.frxReport1UserFunction(QStringLiteral("AmtToNum"), {2, 1234.56}).toString(),
              QString::fromStdString(AmountDigit(2, 1234.56)));
    // The literal pins the digit itself, the units digit of 1234.56. The comparison with
    // AmountDigit alone would still pass if the shared function changed its result.
    EXPECT_EQ(dm.frxReport1UserFunction(QStringLiteral("AmtToNum"), {2, 1234.56}).toString(), QStringLiteral("4"));
    EXPECT_EQ(dm.frxReport1UserFunction(QStringLiteral("numtocn"), {QStringLiteral("7")}).toString(), QStringLiteral("柒"));
    // One empty place inside the amount is read as a single 零, and an amount without a fraction
    // ends in 整.
    EXPECT_EQ(dm.frxReport1UserFunction(QStringLiteral("AMTTOCN"), {101.0}).toString(), QStringLiteral("壹佰零壹元整"));
    // The text "12.5" must be converted to the number 12.5 before it is put into words.
    EXPECT_EQ(dm.frxReport1UserFunction(QStringLiteral("AmtToCN"), {QStringLiteral("12.5")}).toString(),
              QString::fromStdString(AmountInWords(12.5)));
    // An unknown name gives an invalid variant, not an empty string, so a caller can tell it from
    // a function that returned nothing.
    EXPECT_FALSE(dm.frxReport1UserFunction(QStringLiteral("Other"), {1}).isValid());
    // The toString() calls above would hide a result of another type, so the stored type is
    // checked on its own.
    EXPECT_EQ(dm.frxReport1UserFunction(QStringLiteral("AmtToCN"), {101.0}).typeId(), QMetaType::QString);

    const auto& fns = dm.RegisteredUserFunctions();
    // This is an assertion because the lines below index three entries. Their order is part of the
    // check.
    ASSERT_EQ(fns.size(), 3u);
    EXPECT_EQ(fns[0].declaration, QStringLiteral("function AmtToCN(dAmt: Double): String;"));
    EXPECT_EQ(fns[0].category, QStringLiteral("小写金额转大写"));
    EXPECT_EQ(fns[0].description, QStringLiteral("小写金额转大写的函数"));
    EXPECT_EQ(fns[1].declaration, QStringLiteral("function NumToCN(sTmp: String): String;"));
    EXPECT_EQ(fns[1].category, QStringLiteral("数字转大写"));
    EXPECT_EQ(fns[2].declaration, QStringLiteral("function AmtToNum(iFlag: Integer,dMoney: Double): String;"));
    EXPECT_EQ(fns[2].description, QStringLiteral("金额转数字的函数"));
}

TEST_F(DataModule, DefinitionsAndThePrintStyleConnection) {
    ASSERT_TRUE(startDataModule());
    // The definitions have the form GUID, underscore, pool name. A GUID contains no underscore, so
    // the first section is the whole GUID, and the other two definitions must start with the same
    // one.
    const QString guid = gConDefConCfg.section(u'_', 0, 0);
    EXPECT_EQ(gConDefConCfg, guid + QStringLiteral("_Pool_Clt_ConCfg_22.2"));
    EXPECT_EQ(gConDefGridCfg, guid + QStringLiteral("_Pool_Clt_GridCfg_22.2"));
    EXPECT_EQ(gConDefPrintCfg, guid + QStringLiteral("_Pool_Clt_PrintCfg_22.2"));
    // The local database layer must hold the same definition and folder as the globals, or a
    // connection would be opened under another name.
    EXPECT_EQ(LocalDbDefinition(LocalDb::PrintCfg), gConDefPrintCfg);
    EXPECT_EQ(LocalDbProgramDir(), gExeDir);
    ASSERT_TRUE(Clt_DM1->Con_Print && Clt_DM1->Con_Print->isOpen());
    ASSERT_TRUE(Clt_DM1->Query_Print);
    // An open connection alone does not prove that the right file was opened; the count also needs
    // the printcfg table to exist.
    EXPECT_TRUE(Clt_DM1->Query_Print->exec(QStringLiteral("select count(*) from printcfg")));
    // Closing clears Con_Print, so Query_Print has to be used before this call.
    Clt_DM1->CloseLocalData();
    EXPECT_FALSE(Clt_DM1->Con_Print);
    InitGlobalTexts();  // a new run makes a new GUID
    EXPECT_NE(gConDefConCfg.section(u'_', 0, 0), guid);
}

TEST_F(DataModule, OneCallBuildsTheWholeModule) {
    // The connection definitions come from this call, so it runs before the module that hands them
    // to the local database layer.
    InitGlobalTexts();
    QString error;
    ASSERT_TRUE(CreateDataModule(&error)) << error.toStdString();
    ASSERT_TRUE(Clt_DM1);
    EXPECT_EQ(LocalDbProgramDir(), gExeDir);
    EXPECT_EQ(LocalDbDefinition(LocalDb::PrintCfg), gConDefPrintCfg);
    ASSERT_TRUE(Clt_DM1->Con_Print && Clt_DM1->Con_Print->isOpen());
    ASSERT_TRUE(Clt_DM1->Query_Print);
    EXPECT_TRUE(Clt_DM1->Query_Print->exec(QStringLiteral("select count(*) from printcfg")));
}

TEST_F(DataModule, WithoutItsPrintStyleDatabaseNoModuleIsLeftHalfBuilt) {
    // If the copy could not be removed, the failure expected below would have no cause, so the
    // test stops here. Only the file in the test's own program folder is touched.
    ASSERT_TRUE(QFile::remove(path("cltprintcfg.mdb")));
    InitGlobalTexts();
    QString error;
    EXPECT_FALSE(CreateDataModule(&error));
    EXPECT_FALSE(error.isEmpty());
    // After a failed build the global pointer is null, so code that tests Clt_DM1 does not meet a
    // module without its connection.
    EXPECT_EQ(Clt_DM1, nullptr);
}

TEST_F(DataModule, AMissingPrintStyleDatabaseStopsTheStartWithItsReason) {
    ASSERT_TRUE(QFile::remove(path("cltprintcfg.mdb")));
    QString message;
    EXPECT_FALSE(startDataModule(&message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("系统启动失败！详细信息：")));
    // The message has to be longer than its fixed heading, which shows that the reason was
    // appended to it.
    EXPECT_GT(message.size(), QStringLiteral("系统启动失败！详细信息：").size());
}

TEST_F(DataModule, UpgradeAddressesFollowTheMakersWebAddress) {
    // The configuration is written before the start because the module works out its upgrade
    // addresses while it is being built.
    writeConfig("[Other]\nmakerweburl=http://soft.example.com/\n");
    ASSERT_TRUE(startDataModule());
    const UpgradeComponent& up = Clt_DM1->AutoUpgrader1;
    EXPECT_EQ(up.VersionNumber, QStringLiteral("7"));
    // The configured address already ends in a slash, and the joined path must not double it.
    EXPECT_EQ(up.InfoFileURL, QStringLiteral("http://soft.example.com/down/upload/soft/x86/22.2/c/clt.inf"));
    EXPECT_EQ(up.Files, QStringList{QStringLiteral("http://soft.example.com/down/upload/soft/x86/22.2/c/cltupdate.exe")});
    // The first module goes away so that the next start builds one from the changed configuration.
    delete Clt_DM1;
    writeConfig("[Other]\nmakerweburl=\n");
    ASSERT_TRUE(startDataModule());
    // An empty base gives no address at all, rather than a relative path such as
    // "down/upload/soft".
    EXPECT_TRUE(Clt_DM1->AutoUpgrader1.InfoFileURL.isEmpty());
    EXPECT_TRUE(Clt_DM1->AutoUpgrader1.Files.isEmpty());
}

TEST_F(DataModule, LocalizerOnlyWithItsFile) {
    // The localizer is one instance for the whole process. It is switched off here and again at
    // the end, so the result does not depend on the order of the tests.
    Localizer::instance().deactivate();
    ASSERT_TRUE(startDataModule());
    EXPECT_FALSE(Localizer::instance().isActive());
    delete Clt_DM1;
    // The file has to be in the program folder before the module starts, since its presence there
    // decides whether the localizer is switched on.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_BIN_DIR "/Res_DevChs.ini"), path("Res_DevChs.ini")));
    ASSERT_TRUE(startDataModule());
    EXPECT_TRUE(Localizer::instance().isActive());
    EXPECT_EQ(Localizer::instance().localeId(), 2052);
    Localizer::instance().deactivate();
}

TEST_F(DataModule, StylesAndStatusPictures) {
    ASSERT_TRUE(startDataModule());
    const GridStyles& s = DataModuleGridStyles();
    EXPECT_EQ(s.selection.background, QColor(255, 255, 0));
    EXPECT_EQ(s.selection.text, QColor(128, 0, 0));
    EXPECT_TRUE(s.selection.font.bold());
    EXPECT_EQ(s.footer.text, QColor(255, 0, 0));
    EXPECT_EQ(s.groupSummary.background, QColor(255, 255, 128));
    EXPECT_EQ(s.groupSummary.text, QColor(255, 0, 255));
    EXPECT_EQ(s.group.text, QColor(0, 0, 255));
    EXPECT_EQ(s.contentReadOnly.text, QColor(128, 128, 128));
    EXPECT_EQ(s.content.font.pointSize(), 9);
    EXPECT_EQ(s.content.font.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(PrintStatusPictures().size(), 2);
    EXPECT_EQ(BillStatusPictures().size(), 8);
    EXPECT_EQ(BillSourcePictures().size(), 2);
    EXPECT_EQ(PactStatusPictures().size(), 11);
    for (const QPixmap& p : BillStatusPictures()) EXPECT_EQ(p.size(), QSize(24, 24));
    // Different pictures for the three receipt states.
    EXPECT_NE(BillStatusPictures()[0].toImage(), BillStatusPictures()[1].toImage());
    // QPixmap has no equality operator, so the pictures are compared pixel by pixel as images.
    EXPECT_NE(BillStatusPictures()[1].toImage(), BillStatusPictures()[2].toImage());
    // The lists' empty text is the grids' own.
    EXPECT_EQ(gNoDataText, GridNoDataText());
}
