// The dialogs' rows without a screen: rows made of chosen files, copies, clearing, and the walks
// that send waiting and failed rows, with the bodies they post.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <unistd.h>

#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/import/attachments/AttachmentRows.h"
#include "common/MemTable.h"
#include "common/protocol/Methods.h"
#include "server/storage/attachments/AttachmentNames.h"

using namespace qv;

namespace {

// The columns "aa_picfile a" answers.
void PicFileColumns(MemTable& t) {
    // The widths given here are part of what the tests rely on: filetype holds 20 characters,
    // which is where a long extension gets cut, and username holds the chosen file's own name
    // while filename holds the stored one.
    t.addField("picfileid", FieldType::Int32);
    t.addField("opid", FieldType::Int32);
    t.addField("opdate", FieldType::DateTime);
    t.addField("referbilltype", FieldType::Int32);
    t.addField("refermasterid", FieldType::Int32);
    t.addField("referdetailid", FieldType::Int32);
    t.addField("defaultflag", FieldType::Boolean);
    t.addField("bm", FieldType::Boolean);
    t.addField("username", FieldType::WideString, 255);
    t.addField("filename", FieldType::WideString, 100);
    t.addField("remark", FieldType::WideString, 255);
    t.addField("filetype", FieldType::WideString, 20);
    t.addField("filesize", FieldType::WideString, 20);
    t.addField("filepath", FieldType::WideString, 255);
    t.addField("upstatus", FieldType::Int32);
    t.addField("showflag", FieldType::Int32);
    t.open();
}

// The size check handed to the functions under test, in whole kilobytes: 51200 passes and 51201 is
// refused. The first test places one file on either side of that edge.
bool Allowed(int kb) { return kb < 51201; }

// Gives a test its own temporary folder and an open, empty attachment table. The folder goes away
// with the fixture, so the paths kept in the rows are good for one test.
class AttachmentRows : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test works with paths in a
        // folder that was not created.
        ASSERT_TRUE(dir.isValid());
        PicFileColumns(table);
        // The operator id is a process-wide global. The value 7 comes back as the first value of
        // the posted insert content, where the upload test looks for it.
        gOperatorId = 7;
    }
    void TearDown() override { gOperatorId = 0; }
    // Makes a file of exactly this many bytes and returns its full path. Sizes up to 4096 are
    // written as real bytes, zero leaves an empty file, and anything larger is stretched after
    // closing.
    QString file(const QString& name, qint64 size) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        if (size > 0 && size <= 4096) f.write(QByteArray(static_cast<int>(size), 'x'));
        f.close();
        // Large files are made sparse: their size without their bytes.
        if (size > 4096) {
            // truncate works on the path, so the file has to be closed first. It lengthens the
            // file to the wanted size, which lets the tests near the 50 MB limit run without
            // writing that much data.
            EXPECT_EQ(::truncate(path.toLocal8Bit().constData(), size), 0);
        }
        return path;
    }
    // Collects upstatus in row order, so that one comparison covers the result of a whole walk,
    // including the rows it was meant to leave alone.
    std::vector<int> states() {
        std::vector<int> out;
        for (int r = 0; r < table.recordCount(); ++r) out.push_back(AttachmentAt(table, r).upstatus);
        return out;
    }
    // Leaves the changed row as the current one. Tests of functions that act on the current row
    // therefore call moveTo again after using this.
    void setState(int row, int state) {
        table.moveTo(row);
        table.edit();
        table.field("upstatus").setInteger(state);
        table.post();
    }
    QTemporaryDir dir;
    MemTable table;
};

// The braces, 32 hex digits and 4 hyphens come to 38 characters. The pattern is anchored at the
// start but not at the end, so a stored name may go on with its extension.
const QRegularExpression kGuid(QStringLiteral("^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}"));

}  // namespace

TEST_F(AttachmentRows, ChosenFilesBecomeRows) {
    // One chosen file and the row it should give. When listed is false the size check refuses the
    // file, and the remaining members are not looked at.
    struct Case {
        QString name;
        qint64 size;
        bool listed;
        QString filetype, filesize;
        int showflag;
        bool defaultflag;
    };
    // filesize is in whole kilobytes, rounded down: 2048 bytes give 2K, while 100 bytes and an
    // empty file both give 0K. The extension is stored in lower case with its dot, so a.JPG
    // becomes .jpg, and a name without one gets an empty filetype. In these cases the default mark
    // goes together with showflag 1.
    const std::vector<Case> cases = {
        {QStringLiteral("a.JPG"), 2048, true, QStringLiteral(".jpg"), QStringLiteral("2K"), 1, true},
        {QStringLiteral("report.pdf"), 100, true, QStringLiteral(".pdf"), QStringLiteral("0K"), 0, false},
        {QStringLiteral("limit.bin"), qint64{51200} * 1024, true, QStringLiteral(".bin"), QStringLiteral("51200K"), 0, false},
        {QStringLiteral("over.bin"), qint64{51201} * 1024, false, {}, {}, 0, false},
        {QStringLiteral("README"), 10, true, QString(), QStringLiteral("0K"), 0, false},
        {QStringLiteral("photo.jp"), 10, true, QStringLiteral(".jp"), QStringLiteral("0K"), 1, true},
        {QStringLiteral("empty.png"), 0, true, QStringLiteral(".png"), QStringLiteral("0K"), 1, true},
    };
    QStringList files;
    for (const Case& c : cases) files << file(c.name, c.size);
    // This path is never created. It has to be passed over without a row, yet still count as a
    // step of the progress.
    files << dir.filePath(QStringLiteral("vanished.jpg"));
    int steps = 0;
    AddChosenFiles(table, files, 1, Allowed, [&] { ++steps; });
    // The callback runs once for each chosen file, whether or not it gives a row: seven cases and
    // the vanished file make 8 steps, but 6 rows.
    EXPECT_EQ(steps, files.size());
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // row moves on for listed cases alone, so the refused over.bin does not shift the
        // comparison of the files after it.
        if (!c.listed) continue;
        ASSERT_LT(row, table.recordCount());
        const Attachment a = AttachmentAt(table, row++);
        EXPECT_EQ(a.username, c.name);
        EXPECT_EQ(a.filetype, c.filetype);
        EXPECT_EQ(a.filesize, c.filesize);
        EXPECT_EQ(a.showflag, c.showflag);
        EXPECT_EQ(a.defaultflag, c.defaultflag);
        // The row keeps the path of the original file, which the upload reads later. The generated
        // name is separate, in filename.
        EXPECT_EQ(a.filepath, dir.filePath(c.name));
        EXPECT_EQ(a.referbilltype, 1);
        EXPECT_EQ(a.upstatus, kUploadWaiting);
        EXPECT_FALSE(a.bm);
        // 38 is the length of a GUID in braces: a.JPG gets 38 + 4 = 42 characters, README just 38.
        EXPECT_EQ(a.filename.size(), 38 + c.filetype.size());
        EXPECT_TRUE(kGuid.match(a.filename).hasMatch()) << a.filename.toStdString();
        EXPECT_TRUE(a.filename.endsWith(c.filetype));
    }
    // Every row has been matched to a listed case, so neither over.bin nor vanished.jpg slipped in
    // at the end.
    EXPECT_EQ(row, table.recordCount());
}

TEST_F(AttachmentRows, EveryExtensionGetsAStoredNameTheServerTakes) {
    // An extension passes two limits in turn. FileTypeOf makes the column's value from it, then
    // StoredExtensionOf makes from that value the part a stored name can carry, which may be
    // shorter or empty.
    struct Case {
        QString suffix;    // as the file has it
        QString filetype;  // the column's value: at most 20 characters
        QString stored;    // what the stored name ends in
    };
    // The limits count differently. The dot and 19 letters fill the 20 characters exactly, and so
    // do the dot and 19 digits, which is why the emoji after those digits is dropped whole. In the
    // stored name bytes count: a dot and six Chinese characters take 1 + 18 = 19 bytes, and a
    // seventh would make 22. A colon, backslash or tab stays in the column but costs the stored
    // name its whole extension.
    const std::vector<Case> cases = {
        {QStringLiteral("jpg"), QStringLiteral(".jpg"), QStringLiteral(".jpg")},
        {QStringLiteral("abcdefghijklmnopqrs"), QStringLiteral(".abcdefghijklmnopqrs"), QStringLiteral(".abcdefghijklmnopqrs")},
        {QStringLiteral("extension-far-too-long"), QStringLiteral(".extension-far-too-l"), QStringLiteral(".extension-far-too-l")},
        // 19 characters fit the column, but 3 bytes each only six fit a stored name.
        {QStringLiteral("图片图片图片图片图片图片图片图片图片图片"), QStringLiteral(".图片图片图片图片图片图片图片图片图片图"),
         QStringLiteral(".图片图片图片")},
        {QStringLiteral("a😀b"), QStringLiteral(".a😀b"), QStringLiteral(".a😀b")},
        {QStringLiteral("1234567890123456789😀"), QStringLiteral(".1234567890123456789"), QStringLiteral(".1234567890123456789")},
        {QStringLiteral("tar:gz"), QStringLiteral(".tar:gz"), QString()},
        {QStringLiteral("a\\b"), QStringLiteral(".a\\b"), QString()},
        {QStringLiteral("x\ty"), QStringLiteral(".x\ty"), QString()},
        {QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix.toStdString());
        EXPECT_EQ(FileTypeOf(c.suffix), c.filetype);
        EXPECT_EQ(StoredExtensionOf(c.filetype), c.stored);
        // The client's result is put to the server's own name check, so the two sides cannot drift
        // apart unnoticed. The cases with an empty ending also show that a bare GUID is accepted.
        EXPECT_TRUE(qv::server::IsAttachmentName(NewGuidString().toStdString() + c.stored.toStdString()));
    }

    // A chosen file of such a name becomes a row the server takes.
    const QString name = QStringLiteral("scan.extension-far-too-long");
    // The progress callback is left out here; it is optional.
    AddChosenFiles(table, {file(name, 10)}, 0, Allowed);
    ASSERT_EQ(table.recordCount(), 1);
    const Attachment a = AttachmentAt(table, 0);
    EXPECT_EQ(a.username, name);
    EXPECT_EQ(a.filetype, QStringLiteral(".extension-far-too-l"));
    EXPECT_TRUE(qv::server::IsAttachmentName(a.filename.toStdString())) << a.filename.toStdString();
    table.moveTo(0);
    // A copy gets a newly made stored name, so the shortened extension has to come through this
    // path as well.
    ASSERT_TRUE(CopyCurrentRow(table));
    EXPECT_TRUE(qv::server::IsAttachmentName(AttachmentAt(table, 1).filename.toStdString()));
}

TEST_F(AttachmentRows, CopyGetsItsOwnStoredNameAndNothingForAMovedFile) {
    const QString path = file(QStringLiteral("a.jpg"), 10);
    AddChosenFiles(table, {path}, 0, Allowed);
    table.moveTo(0);
    // Remark and bm are given values a fresh row does not have, so that finding them in the copy
    // proves they were carried over.
    table.edit();
    table.field("remark").setString("门口");
    table.field("bm").setBoolean(true);
    table.post();
    ASSERT_TRUE(CopyCurrentRow(table));
    ASSERT_EQ(table.recordCount(), 2);
    const Attachment source = AttachmentAt(table, 0), copy = AttachmentAt(table, 1);
    // Two rows with the same stored name would stand for the same stored file, so the copy needs a
    // GUID of its own, while the extension stays.
    EXPECT_NE(copy.filename, source.filename);
    EXPECT_TRUE(kGuid.match(copy.filename).hasMatch());
    EXPECT_TRUE(copy.filename.endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(copy.remark, QStringLiteral("门口"));
    EXPECT_TRUE(copy.bm);
    // Unlike remark and bm, the default mark is not set on a copy, and its state is waiting, so
    // the next upload walk takes it.
    EXPECT_FALSE(copy.defaultflag);
    EXPECT_EQ(copy.upstatus, kUploadWaiting);
    // Both rows read the same file on disk; copying a row does not duplicate the file.
    EXPECT_EQ(copy.filepath, source.filepath);

    // Renaming the file leaves the path in the rows pointing at nothing. Copying then returns
    // false and adds no row, because the copy could never be uploaded.
    ASSERT_TRUE(QFile::rename(path, dir.filePath(QStringLiteral("moved.jpg"))));
    table.moveTo(0);
    EXPECT_FALSE(CopyCurrentRow(table));
    EXPECT_EQ(table.recordCount(), 2);
}

TEST_F(AttachmentRows, ClearingKeepsUploadedRowsAndRemovingRefusesThem) {
    AddChosenFiles(table, {file(QStringLiteral("1.jpg"), 10), file(QStringLiteral("2.jpg"), 10), file(QStringLiteral("3.jpg"), 10)},
                   0, Allowed);
    // The uploaded row sits between two failed ones, so clearing has to delete on both sides of a
    // row it keeps, and an index that slips after a deletion would show.
    setState(0, kUploadFailed);
    setState(1, kUploadDone);
    setState(2, kUploadFailed);
    // MayRemoveCurrentRow judges the row the table stands on: the uploaded one is refused, the
    // failed one allowed. It answers the question and deletes nothing.
    table.moveTo(1);
    EXPECT_FALSE(MayRemoveCurrentRow(table));
    table.moveTo(2);
    EXPECT_TRUE(MayRemoveCurrentRow(table));
    ClearNotUploaded(table);
    ASSERT_EQ(table.recordCount(), 1);
    EXPECT_EQ(AttachmentAt(table, 0).username, QStringLiteral("2.jpg"));
}

TEST_F(AttachmentRows, SecondSaveSendsOnlyFailedAndWaitingRows) {
    AddChosenFiles(table,
                   {file(QStringLiteral("ok.jpg"), 10), file(QStringLiteral("bad.jpg"), 10), file(QStringLiteral("empty.jpg"), 0),
                    file(QStringLiteral("gone.pdf"), 10), file(QStringLiteral("noreply.jpg"), 10)},
                   0, Allowed);
    // The file goes away after its row was made, so the upload walk is the first to find it
    // missing.
    QFile::remove(dir.filePath(QStringLiteral("gone.pdf")));
    std::vector<std::string> sent;
    // Plays the server: it records the user name of each post and answers by that name. ok.jpg is
    // accepted, bad.jpg gets a message, and noreply.jpg gets no answer at all.
    PostFn post = [&](const QString& method, const RequestBody& body) -> std::optional<Json> {
        EXPECT_EQ(method, QStringLiteral("AA_PostFile/"));
        const std::string name = body.json()["fldcontent"].get<std::string>();
        // The user name stands in quotes after the text ,0,' in the value list. If that text is at
        // position p, the name begins at p + 4 and runs to the next quote: for ok.jpg the quote is
        // at p + 10, which gives a length of 6.
        const std::string user = name.substr(name.find(",0,'") + 4, name.find('\'', name.find(",0,'") + 4) - name.find(",0,'") - 4);
        sent.push_back(user);
        // The content opens with the operator id set in SetUp, followed by the first quoted value.
        EXPECT_TRUE(name.find("7,'") == 0) << name;
        // The target {0, 12, 12} passed to the walk appears as three unquoted numbers in the same
        // order.
        EXPECT_NE(name.find(",0,12,12,"), std::string::npos) << name;
        if (user == "noreply.jpg") return std::nullopt;
        return Json{{"msg", user == "bad.jpg" ? "拒绝" : ""}, {"tbid", "9"}};
    };
    EXPECT_TRUE(UploadAttachments(table, false, {0, 12, 12}, post));
    // The empty file and the missing one are never posted, and neither stops the walk, since
    // noreply.jpg behind them is still sent.
    EXPECT_EQ(sent, (std::vector<std::string>{"ok.jpg", "bad.jpg", "noreply.jpg"}));
    // A message makes a row failed, while no answer leaves it waiting, as do the empty and the
    // missing file. The next save can try all of these again.
    EXPECT_EQ(states(), (std::vector<int>{kUploadDone, kUploadFailed, kUploadWaiting, kUploadWaiting, kUploadWaiting}));
    sent.clear();
    // False, because this time no row was accepted: bad.jpg is refused again and noreply.jpg stays
    // unanswered. ok.jpg is done and is not sent twice.
    EXPECT_FALSE(UploadAttachments(table, false, {0, 12, 12}, post));
    EXPECT_EQ(sent, (std::vector<std::string>{"bad.jpg", "noreply.jpg"}));
}

TEST_F(AttachmentRows, EditModeSendsEveryListedRowsChangesWithoutReadingFiles) {
    table.append();
    Attachment a;
    a.picfileid = 31;
    a.filename = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}.jpg");
    a.username = QStringLiteral("x.jpg");
    a.remark = QStringLiteral("它's");
    // There is no such file, so the row would be skipped if edit mode tried to read it.
    a.filepath = QStringLiteral("/nowhere/x.jpg");
    SetAttachmentFields(table, a);
    table.field("picfileid").setInteger(a.picfileid);  // as read from the server
    table.post();
    std::vector<Json> bodies;
    const bool changed = UploadAttachments(table, true, {0, 12, 12}, [&](const QString&, const RequestBody& b) {
        bodies.push_back(b.json());
        return std::optional<Json>(Json{{"msg", ""}, {"tbid", "31"}});
    });
    EXPECT_TRUE(changed);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["editflag"], "1");
    EXPECT_EQ(bodies[0]["tbid"], "31");
    // Edit mode sends assignments instead of a value list. Flags are written as 0 or 1, and a
    // quote inside a text is doubled, so it's becomes 'it''s' and does not end the string early.
    EXPECT_EQ(bodies[0]["fldcontent"], "defaultflag=0,bm=0,username='x.jpg',remark='它''s'");
    EXPECT_EQ(states(), (std::vector<int>{kUploadDone}));
}

TEST_F(AttachmentRows, ImportSendsTheKeyOfEachWaitingRow) {
    // One name has the separator and one has not. A101-1 is cut before the hyphen and gives A101,
    // while A102 is taken whole, without its extension.
    AddChosenFiles(table, {file(QStringLiteral("A101-1.jpg"), 10), file(QStringLiteral("A102.pdf"), 10)}, 0, Allowed);
    std::vector<std::pair<std::string, std::string>> sent;
    ImportAttachments(table, 0, MatchMode::CodeSeparator, QStringLiteral("-"), [&](const QString& method, const RequestBody& b) {
        EXPECT_EQ(method, QStringLiteral("AA_InputFile/"));
        sent.emplace_back(b.json()["checkcontent"], b.json()["checkuser"]);
        // The post is recorded before the answer is chosen, so size is 1 during the first call:
        // the first row succeeds and the second gets a message.
        return std::optional<Json>(Json{{"msg", sent.size() == 1 ? "" : "未找到业主：A102"}});
    });
    // The key is sent twice, once inside the condition the server looks up and once bare as
    // checkuser.
    EXPECT_EQ(sent, (std::vector<std::pair<std::string, std::string>>{{"tablecode='A101'", "A101"}, {"tablecode='A102'", "A102"}}));
    EXPECT_EQ(states(), (std::vector<int>{kUploadDone, kUploadFailed}));
}
