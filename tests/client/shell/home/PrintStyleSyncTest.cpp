// The print-style synchronisation: what counts, what is taken over into the
// local catalogue and the "Print" folder, and the names that are refused.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "common/Base64.h"
#include "client/shell/home/HomeRequests.h"
#include "tests/client/shell/home/HomeTestSupport.h"
#include "client/core/http/HttpClient.h"
#include "client/shell/home/PrintStyleSync.h"

using namespace qv;
using hometest::AppServer;
using hometest::BodyOf;
using hometest::ProgramFolder;
using hometest::TableSpec;

namespace {

// Builds a row that differs between calls only in file name, style name and upload time. The other
// values are mostly non-default (curno 4, qty 3, flag2 1), so a field lost on the way to the
// database shows up when whole rows are compared.
PrintCfgRow Style(const char* file, std::optional<QString> posted) {
    PrintCfgRow r;
    r.printFile = QString::fromUtf8(file);
    r.stylename = QStringLiteral("样式") + r.printFile;
    r.defaultName = QStringLiteral("收据");
    r.mydefineName = QStringLiteral("收款收据");
    r.remark = QStringLiteral("服务器");
    r.curno = 4;
    r.qty = 3;
    r.flag2 = 1;
    r.defaultStyle = true;
    r.postop = QStringLiteral("张三");
    r.postdatetime = std::move(posted);
    r.postaccountid = 2;
    return r;
}

// The columns and rows "PR_Warn/" answers.
TableSpec ServerTable(const std::vector<PrintCfgRow>& rows) {
    // Cells belong to the columns of kPrintStyleFields by position, so the values below have to
    // stay in exactly that order. A missing time, uploader or account id is sent as an empty cell.
    TableSpec s{hometest::kPrintStyleFields, {}};
    for (const PrintCfgRow& r : rows)
        s.rows.push_back({r.printFile.toStdString(), r.postdatetime.value_or(QString()).toStdString(),
                          r.stylename.toStdString(), r.defaultName.toStdString(), r.mydefineName.toStdString(),
                          std::to_string(r.curno), std::to_string(r.flag1), std::to_string(r.flag2),
                          std::to_string(r.qty), r.defaultStyle ? "True" : "False", r.remark.toStdString(),
                          r.postop.value_or(QString()).toStdString(),
                          r.postaccountid ? std::to_string(*r.postaccountid) : std::string()});
    return s;
}

// Each test gets its own folder, server and connection. The members are destroyed in reverse
// order, so the connection goes before the server and the folder it was used with.
class PrintStyleSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // database that did not open.
        ASSERT_TRUE(conn.open()) << "local print database missing";
        {
            // The test's own local styles only, without the default ones the file comes with.
            QSqlQuery q(conn.database());
            ASSERT_TRUE(q.exec(QStringLiteral("DELETE FROM printcfg")));
        }
        // Templates by name; a name not here gets an empty "filecontent".
        app.server.on(hometest::MethodPath("AA_GetFile"), [this](const httplib::Request& req, httplib::Response& res) {
            // The map is looked up when a request arrives, not when the handler is registered.
            // Tests can therefore fill or change files after SetUp, even between two runs.
            const auto body = hometest::Json::parse(req.body);
            const std::string uid = body.value("fileuid", "");
            const auto it = files.find(uid);
            // Templates can hold zero and control bytes, which is why they travel as Base64 inside
            // the JSON text.
            const std::string content = it == files.end() ? "" : Base64Encode(it->second);
            res.set_content(R"({"result":[{"filecontent":")" + content + R"(","msg":""}]})", "application/json");
        });
    }
    // Keeps two outcomes apart: an empty result means that no row has this file name, while a read
    // that fails is reported as a test failure.
    std::optional<PrintCfgRow> Local(const char* file) {
        std::optional<PrintCfgRow> r;
        EXPECT_TRUE(ReadPrintCfgByFile(conn, QString::fromUtf8(file), r));
        return r;
    }
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on without
    // the row.
    void AddLocal(PrintCfgRow r) { ASSERT_TRUE(InsertPrintCfg(conn, r)); }
    // A file that does not exist and an empty file both give an empty array, so tests that must
    // tell them apart use QFile::exists.
    QByteArray PrintFile(const char* name) {
        QFile f(folder.path(QStringLiteral("Print/") + QString::fromUtf8(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Lists the requested names in the order the server received them, so it shows both what was
    // fetched and what was skipped.
    std::vector<std::string> Downloaded() const {
        std::vector<std::string> out;
        for (const auto& r : app.calls("AA_GetFile")) out.push_back(BodyOf(r).value("fileuid", ""));
        return out;
    }
    // The sync gets its download step as a callback. Here that is the real DownloadPrintTemplate
    // against the test server, so name checks and failed replies take part in the run.
    PrintSyncOutcome Sync(const std::vector<PrintCfgRow>& server) {
        return SyncPrintStyles(conn, server, folder.path(QStringLiteral("Print")),
                               [this](const QString& f) { return DownloadPrintTemplate(http, f); });
    }

    ProgramFolder folder;
    AppServer app;
    HttpClient http;
    LocalDbConnection conn{LocalDb::PrintCfg};
    std::map<std::string, std::string> files;
};

}  // namespace

TEST(PrintStyleRules, WhatNeedsTakingOver) {
    const auto local = [](std::optional<QString> t) {
        PrintCfgRow r;
        r.postdatetime = std::move(t);
        return std::optional<PrintCfgRow>(r);
    };
    const auto server = [](std::optional<QString> t) {
        PrintCfgRow r;
        r.postdatetime = std::move(t);
        return r;
    };
    struct Case {
        const char* name;
        std::optional<PrintCfgRow> mine;
        PrintCfgRow theirs;
        bool expected;
    };
    // A style is taken over when there is no local row, when the local time is blank or
    // unreadable, or when it is older by at least a whole second. 09:59:59 against 10:00:00
    // counts, while 10:00:00 against 10:00:00.750 does not. A readable local time also wins over a
    // missing server time.
    const Case cases[] = {
        {"no local row", std::nullopt, server(QStringLiteral("2024-03-01 10:00:00")), true},
        {"never uploaded here, nothing on the server either", local(std::nullopt), server(std::nullopt), true},
        {"blank local time", local(QStringLiteral(" ")), server(QStringLiteral("2024-03-01 10:00:00")), true},
        {"same time", local(QStringLiteral("2024-03-01 10:00:00")), server(QStringLiteral("2024-03-01 10:00:00")), false},
        {"same second, server with milliseconds", local(QStringLiteral("2024-03-01 10:00:00")),
         server(QStringLiteral("2024-03-01 10:00:00.750")), false},
        {"older here", local(QStringLiteral("2024-03-01 09:59:59")), server(QStringLiteral("2024-03-01 10:00:00")), true},
        {"newer here", local(QStringLiteral("2024-03-02 08:00:00")), server(QStringLiteral("2024-03-01 10:00:00")), false},
        {"server time missing", local(QStringLiteral("2024-03-01 10:00:00")), server(std::nullopt), false},
        {"unreadable local time", local(QStringLiteral("gestern")), server(QStringLiteral("2024-03-01 10:00:00")), true},
    };
    for (const Case& c : cases) EXPECT_EQ(StyleNeedsSync(c.mine, c.theirs), c.expected) << c.name;
}

TEST(PrintStyleRules, PlainNamesOnly) {
    // The comparison flips the expectation for the last entry: the first three names must be
    // accepted, "a..fr3x" must be refused.
    for (const char* ok : {"ss_receipt1.fr3", "ss_deposit_s12.fr3", "收据样式.fr3", "a..fr3x"})
        EXPECT_EQ(IsPlainPrintFileName(QString::fromUtf8(ok)), std::string(ok) != "a..fr3x") << ok;
    // Covers the empty name, steps to the parent, both kinds of slash, a drive colon, a leading
    // dot and a control character.
    for (const char* bad : {"", "../x.fr3", "Print/x.fr3", "..\\x.fr3", "C:x.fr3", "/etc/passwd", ".hidden.fr3", "..",
                            "a\nb.fr3"})
        EXPECT_FALSE(IsPlainPrintFileName(QString::fromUtf8(bad))) << bad;
    EXPECT_FALSE(IsPlainPrintFileName(QString(201, u'a')));
}

TEST_F(PrintStyleSyncTest, CountsWhatIsMissingOrOlder) {
    AddLocal(Style("same.fr3", QStringLiteral("2024-03-01 10:00:00")));
    AddLocal(Style("older.fr3", QStringLiteral("2024-01-01 10:00:00")));
    AddLocal(Style("never.fr3", std::nullopt));
    const std::vector<PrintCfgRow> server = {Style("same.fr3", QStringLiteral("2024-03-01 10:00:00")),
                                             Style("older.fr3", QStringLiteral("2024-03-01 10:00:00")),
                                             Style("never.fr3", std::nullopt), Style("new.fr3", QStringLiteral("2024-03-01 10:00:00"))};
    // The three are older.fr3, never.fr3 and new.fr3. never.fr3 counts although neither side has a
    // time, because a local row without one is always due; same.fr3 drops out.
    EXPECT_EQ(CountStylesToSync(conn, server), 3);

    // The server's rows as "PR_Warn/" delivers them read back the same.
    app.table("PR_Warn", ServerTable(server));
    MemTable t;
    LoadServerPrintStylesInto(http, t);
    const std::vector<PrintCfgRow> read = ServerStylesFromTable(t);
    // Has to be fatal, since the next checks index into the rows that were read.
    ASSERT_EQ(read.size(), server.size());
    EXPECT_EQ(read[1], server[1]);
    // The empty cell must come back as no value at all, not as an empty string, or the row would
    // no longer equal the one sent.
    EXPECT_EQ(read[2].postdatetime, std::nullopt);
    // Compares the text of the body, so the order of the keys is fixed along with their values.
    EXPECT_EQ(BodyOf(app.calls("PR_Warn").at(0)).dump(), R"({"loginflag":"0","accountid":"1","opid":"7"})");
}

TEST_F(PrintStyleSyncTest, AddsMissingUpdatesOlderAndGoesOnAfterAFailedTemplate) {
    // The local row differs from the server's in the default mark, curno and mydefineName as well.
    // Without these differences the checks further down could not tell kept settings from
    // overwritten ones.
    PrintCfgRow older = Style("ss_receipt2.fr3", QStringLiteral("2024-01-01 10:00:00"));
    older.defaultStyle = false;
    older.curno = 9;
    older.stylename = QStringLiteral("旧名称");
    older.mydefineName = QStringLiteral("本机抬头");
    AddLocal(older);
    AddLocal(Style("ss_receipt3.fr3", QStringLiteral("2024-03-01 10:00:00")));
    QDir().mkpath(folder.path(QStringLiteral("Print")));
    {
        QFile old(folder.path(QStringLiteral("Print/ss_receipt2.fr3")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // With "v2" as the new content, a write that did not truncate the file would leave the
        // tail of this text behind.
        old.write("an old template that is longer than the new one");
    }
    // The length is given because the text holds a zero byte: 12 bytes of tag, 3 for the UTF-8
    // character, then \0 and \x01 make 17. Without it the string would end after 15. The server
    // does have content for "../evil.fr3", so only its name can be the reason it is not taken
    // over.
    files = {{"ss_receipt1.fr3", std::string("<TfrxReport>新\0\x01", 17)}, {"ss_receipt2.fr3", "v2"},
             {"../evil.fr3", "x"}, {"ss_receipt3.fr3", "never asked"}};
    PrintCfgRow updated = Style("ss_receipt2.fr3", QStringLiteral("2024-03-05 08:30:00"));
    updated.stylename = QStringLiteral("新名称");
    updated.remark = QStringLiteral("三联");
    updated.postop = QStringLiteral("李四");
    // Both failing rows stand before the one to update, so that update only happens if the run
    // goes on after a failure.
    const std::vector<PrintCfgRow> server = {
        Style("ss_receipt1.fr3", QStringLiteral("2024-03-01 10:00:00")),
        Style("../evil.fr3", QStringLiteral("2024-03-01 10:00:00")),  // a path: refused, nothing sent
        Style("gone.fr3", QStringLiteral("2024-03-01 10:00:00")),     // the server has no file for it
        updated,
        Style("ss_receipt3.fr3", QStringLiteral("2024-03-01 10:00:00")),  // same time: left alone
    };

    const PrintSyncOutcome out = Sync(server);
    EXPECT_EQ(out.added, 1);
    EXPECT_EQ(out.updated, 1);
    // One is the refused path, which never reaches the server, the other is gone.fr3, which gets
    // an empty reply.
    EXPECT_EQ(out.failedDownloads, 2);
    EXPECT_FALSE(out.localDbError);
    EXPECT_EQ(out.message(), QStringLiteral("同步失败！")) << "a style that could not be taken over still waits";
    // Rows were added and updated, so the page has to be rebuilt even though the message reports a
    // failure.
    EXPECT_TRUE(out.rebuildPage());
    EXPECT_EQ(Downloaded(), (std::vector<std::string>{"ss_receipt1.fr3", "gone.fr3", "ss_receipt2.fr3"}));

    // The new row carries all thirteen fields of the server row.
    const auto added = Local("ss_receipt1.fr3");
    ASSERT_TRUE(added);
    PrintCfgRow expected = server[0];
    // The record id belongs to the local table, so it is taken from the stored row before the two
    // are compared whole.
    expected.recId = added->recId;
    EXPECT_EQ(*added, expected);
    EXPECT_EQ(PrintFile("ss_receipt1.fr3"), QByteArray::fromStdString(files["ss_receipt1.fr3"]));
    // The older row gets the server's name, remark, uploader and time, and keeps its own settings.
    const auto now = Local("ss_receipt2.fr3");
    ASSERT_TRUE(now);
    EXPECT_EQ(now->stylename, QStringLiteral("新名称"));
    EXPECT_EQ(now->remark, QStringLiteral("三联"));
    EXPECT_EQ(now->postop, QStringLiteral("李四"));
    EXPECT_EQ(now->postdatetime, QStringLiteral("2024-03-05 08:30:00"));
    EXPECT_FALSE(now->defaultStyle);
    EXPECT_EQ(now->curno, 9);
    EXPECT_EQ(now->mydefineName, QStringLiteral("本机抬头"));
    EXPECT_EQ(PrintFile("ss_receipt2.fr3"), QByteArray("v2")) << "replaced whole";
    EXPECT_FALSE(Local("gone.fr3"));
    EXPECT_FALSE(Local("../evil.fr3"));
    // "Print/../evil.fr3" would land here, one level above the template folder.
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("evil.fr3"))));
    // The file was never on disk, yet nothing was fetched: equal times alone decide, not whether
    // the template exists.
    EXPECT_EQ(PrintFile("ss_receipt3.fr3"), QByteArray());

    // A second run over the same rows: only the two that still wait are tried again.
    app.server.clear();
    // The refused row is left out of the second run as well, since it would fail again and keep
    // the message at failure.
    files.erase("../evil.fr3");
    files["gone.fr3"] = "now here";
    const PrintSyncOutcome again = Sync({server[0], server[2], server[3], server[4]});
    EXPECT_EQ(again.added, 1);
    EXPECT_EQ(again.updated, 0);
    EXPECT_EQ(again.message(), QStringLiteral("同步成功！"));
    EXPECT_EQ(Downloaded(), (std::vector<std::string>{"gone.fr3"}));
    // After a run without failures the count over the same rows must be zero, so counting and
    // syncing agree on what is due.
    EXPECT_EQ(CountStylesToSync(conn, {server[0], server[2], server[3], server[4]}), 0);
}

TEST_F(PrintStyleSyncTest, AServerRowWithoutTextsIsStillTakenOver) {
    PrintCfgRow bare = Style("bare.fr3", QStringLiteral("2024-03-01 10:00:00"));
    bare.remark.clear();
    bare.mydefineName.clear();
    bare.postop.reset();
    app.table("PR_Warn", ServerTable({bare}));  // the empty texts travel as nulls
    MemTable t;
    LoadServerPrintStylesInto(http, t);
    files = {{"bare.fr3", "B"}};
    // Goes through the table read from the server instead of passing the row directly, because the
    // nulls only arise on that way.
    const PrintSyncOutcome out = Sync(ServerStylesFromTable(t));
    EXPECT_EQ(out.added, 1) << out.detail.toStdString();
    EXPECT_EQ(out.message(), QStringLiteral("同步成功！"));
    const auto row = Local("bare.fr3");
    ASSERT_TRUE(row);
    // Qt treats a null and an empty QString as equal, so either passes here. The uploader is
    // stricter and must have no value.
    EXPECT_EQ(row->remark, QString());
    EXPECT_EQ(row->postop, std::nullopt);
}

TEST_F(PrintStyleSyncTest, ALocalDatabaseErrorStopsAtThatRow) {
    files = {{"a.fr3", "A"}, {"b.fr3", "B"}};
    {
        QSqlQuery q(conn.database());
        // Dropping the table makes the read of the local row itself fail, which must not be taken
        // for a missing row.
        ASSERT_TRUE(q.exec(QStringLiteral("DROP TABLE printcfg")));
    }
    const PrintSyncOutcome out = Sync({Style("a.fr3", std::nullopt), Style("b.fr3", std::nullopt)});
    EXPECT_TRUE(out.localDbError);
    EXPECT_FALSE(out.rebuildPage());
    EXPECT_EQ(out.message(), QStringLiteral("同步失败！"));
    EXPECT_FALSE(out.detail.isEmpty());
    EXPECT_TRUE(Downloaded().empty()) << "nothing is fetched before the local row could be read";
}

TEST_F(PrintStyleSyncTest, TemplateRequestsAndStoring) {
    files = {{"ss_receipt1.fr3", "bytes"}};
    EXPECT_EQ(DownloadPrintTemplate(http, QStringLiteral("ss_receipt1.fr3")), QByteArray("bytes"));
    EXPECT_EQ(BodyOf(app.calls("AA_GetFile").at(0)).dump(),
              R"({"loginflag":"0","accountid":"1","opid":"7","fileflag":"2","fileuid":"ss_receipt1.fr3"})");
    EXPECT_FALSE(DownloadPrintTemplate(http, QStringLiteral("nosuch.fr3"))) << "an empty file is no template";
    // Forgets the successful requests above, so that the check for no calls covers the refused
    // names only.
    app.server.clear();
    for (const char* bad : {"../system.db", "Print/x.fr3", "C:x.fr3"})
        EXPECT_FALSE(DownloadPrintTemplate(http, QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(app.calls("AA_GetFile").empty()) << "a name with a path is never sent";

    const QString print = folder.path(QStringLiteral("Print"));
    EXPECT_TRUE(StorePrintTemplate(print, QStringLiteral("t.fr3"), "abc"));
    // The empty array is what a failed download could hand over; it must be refused before the
    // existing file is opened for writing.
    EXPECT_FALSE(StorePrintTemplate(print, QStringLiteral("t.fr3"), QByteArray()));
    EXPECT_EQ(PrintFile("t.fr3"), QByteArray("abc")) << "an empty download leaves the old file";
    EXPECT_FALSE(StorePrintTemplate(print, QStringLiteral("../t.fr3"), "x"));
    EXPECT_FALSE(QFile::exists(folder.path(QStringLiteral("t.fr3"))));
}
