// The attachment requests as they leave the client, member for member, and what their replies do.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "client/core/session/Globals.h"
#include "client/import/attachments/AttachmentRequests.h"
#include "client/import/attachments/AttachmentRows.h"
#include "common/Base64.h"

using namespace qv;

namespace {

const QString kStored = QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}.jpg");
// The time is passed in, so the expected opdate can be a literal. Its single-digit hour, minute
// and second show that each is padded to two digits.
const QDateTime kNow(QDate(2026, 12, 16), QTime(8, 5, 9));

// The request bodies take the account and operator from globals. TearDown resets them so that
// other tests do not inherit these values.
class AttachmentBodies : public ::testing::Test {
protected:
    void SetUp() override {
        gAccountId = 3;
        gOperatorId = 7;
    }
    void TearDown() override { gAccountId = gOperatorId = 0; }

    // Name, path and remark each contain a quote, so a field that misses its escaping shows up in
    // the expected texts. The path's backslashes also test the JSON escaping.
    static Attachment Quoted() {
        Attachment a;
        a.picfileid = 41;
        a.username = QStringLiteral("a'b.JPG");
        a.filename = kStored;
        a.filetype = QStringLiteral(".jpg");
        a.filesize = QStringLiteral("350K");
        a.filepath = QStringLiteral("D:\\图'片\\a'b.JPG");
        a.remark = QStringLiteral("门'口");
        a.showflag = 1;
        a.defaultflag = true;
        return a;
    }
};

// Doubles quotes without calling the code under test. Going byte by byte works for Chinese text,
// since the quote's byte never occurs inside a multi-byte UTF-8 character.
std::string Doubled(const QString& s) {
    std::string out;
    for (char ch : s.toStdString()) out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out;
}

}  // namespace

TEST_F(AttachmentBodies, AddCarriesTheFileTheFifteenColumnsAndTheWindowsRecord) {
    // The three numbers become referbilltype, refermasterid and referdetailid in that order. The
    // attachment already has id 41, yet an add sends tbid 0.
    const RequestBody b = PostFileAddBody(Quoted(), {0, 12, 12}, QStringLiteral("QUJD"), kNow);
    // The comparison is on text, so the order of the members counts as well. The values in
    // fldcontent must line up with the names in fldname: defaultflag true is written as -1 and bm
    // false as 0. In this raw string two backslashes are the JSON escape for one.
    EXPECT_EQ(b.text(),
              R"({"loginflag":"0","accountid":"3","opid":"7","editflag":"0","fileflag":"1","filedata":"QUJD",)"
              R"("filename":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}.jpg",)"
              R"("fldname":"opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,username,filename,remark,filetype,filesize,filepath,upstatus,showflag",)"
              R"("fldcontent":"7,'2026-12-16 08:05:09',0,12,12,-1,0,'a''b.JPG','{6F9619FF-8B86-D011-B42D-00C04FC964FF}.jpg','门''口','.jpg','350K','D:\\图''片\\a''b.JPG',0,1",)"
              R"("tbid":"0"})");
    EXPECT_EQ(kStored.size(), 38 + 4);
}

TEST_F(AttachmentBodies, EditSendsTheChangeListAndDeleteOnlyTheKey) {
    Attachment a = Quoted();
    // Both flags are the reverse of the add test, so each is seen once as -1 and once as 0 across
    // the two tests.
    a.bm = true;
    a.defaultflag = false;
    // fldname still lists all fifteen columns, but fldcontent holds assignments for only four of
    // them. The row is found by tbid 41, and filedata stays empty because the file itself is not
    // sent again.
    EXPECT_EQ(PostFileEditBody(a).text(),
              R"({"loginflag":"0","accountid":"3","opid":"7","editflag":"1","fileflag":"1","filedata":"",)"
              R"("filename":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}.jpg",)"
              R"("fldname":"opid,opdate,referbilltype,refermasterid,referdetailid,defaultflag,bm,username,filename,remark,filetype,filesize,filepath,upstatus,showflag",)"
              R"("fldcontent":"defaultflag=0,bm=-1,username='a''b.JPG',remark='门''口'","tbid":"41"})");
    // A delete leaves the column members present but empty. The stored file name goes along with
    // the key.
    EXPECT_EQ(PostFileDeleteBody(41, kStored).text(),
              R"({"loginflag":"0","accountid":"3","opid":"7","editflag":"2","fileflag":"2","filedata":"",)"
              R"("filename":"{6F9619FF-8B86-D011-B42D-00C04FC964FF}.jpg","fldname":"","fldcontent":"","tbid":"41"})");
    // The caller's "l_" prefix is passed on unchanged as part of fileuid.
    EXPECT_EQ(GetAttachmentBody(QStringLiteral("l_") + kStored).text(),
              R"({"loginflag":"0","accountid":"3","opid":"7","fileflag":"1","fileuid":"l_{6F9619FF-8B86-D011-B42D-00C04FC964FF}.jpg"})");
}

TEST_F(AttachmentBodies, BulkImportBodyForEachMatchMode) {
    struct Case {
        QString username;
        MatchMode mode;
        QString separator;
        const char* checkcontent;
        const char* checkuser;
    };
    // The key is the user's file name without its last extension and, in the separator modes,
    // without everything from the separator on: A101-1.jpg becomes A101-1, then A101. A name that
    // is only an extension is kept whole, and a leading separator leaves an empty key.
    // checkcontent doubles quotes for SQL, while checkuser carries the key as it is.
    const std::vector<Case> cases = {
        {QStringLiteral("A101-1.jpg"), MatchMode::CodeSeparator, QStringLiteral("-"), "tablecode='A101'", "A101"},
        {QStringLiteral("A101.jpg"), MatchMode::CodeSeparator, QStringLiteral("-"), "tablecode='A101'", "A101"},
        {QStringLiteral("A101-1.jpg"), MatchMode::Code, QStringLiteral("-"), "tablecode='A101-1'", "A101-1"},
        {QStringLiteral("张'三.png"), MatchMode::Name, QString(), "name='张''三'", "张'三"},
        {QStringLiteral("张三__2.png"), MatchMode::NameSeparator, QStringLiteral("__"), "name='张三'", "张三"},
        {QStringLiteral(".jpg"), MatchMode::Name, QString(), "name='.jpg'", ".jpg"},
        {QStringLiteral("-A101.jpg"), MatchMode::CodeSeparator, QStringLiteral("-"), "tablecode=''", ""},
        {QStringLiteral("a.b.c"), MatchMode::Code, QString(), "tablecode='a.b'", "a.b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.username.toStdString());
        Attachment a = Quoted();
        a.username = c.username;
        const Json j = InputFileBody(a, 0, QStringLiteral("QUJD"), MatchFieldOf(c.mode),
                                     MatchKeyOf(c.username, c.mode, c.separator), kNow)
                           .json();
        // The members are collected in the order in which they were added, so the comparison
        // covers their order as well as their presence.
        std::vector<std::string> members;
        for (const auto& [k, v] : j.items()) members.push_back(k);
        EXPECT_EQ(members, (std::vector<std::string>{"loginflag", "accountid", "opid", "editflag", "fileflag", "filedata",
                                                     "filename", "fldname", "fldcontent", "tbid", "checkcontent", "addflag",
                                                     "checkuser"}));
        EXPECT_EQ(j["checkcontent"], c.checkcontent);
        EXPECT_EQ(j["checkuser"], c.checkuser);
        EXPECT_EQ(j["addflag"], "1");
        // Thirteen columns: refermasterid and referdetailid are missing here, and the body carries
        // the match in checkcontent instead.
        EXPECT_EQ(j["fldname"], "opid,opdate,referbilltype,defaultflag,bm,username,filename,remark,filetype,filesize,"
                                "filepath,upstatus,showflag");
        // These values are read from the JSON object, so the C++ literal's double backslash stands
        // for one real backslash. In the raw body texts above it was doubled by JSON.
        EXPECT_EQ(j["fldcontent"], "7,'2026-12-16 08:05:09',0,-1,0,'" + Doubled(c.username) +
                                       "','{6F9619FF-8B86-D011-B42D-00C04FC964FF}.jpg','门''口','.jpg','350K','D:\\图''片\\a''b.JPG',0,1");
    }
}

TEST(AttachmentTransfer, FileDataInLinesOf76AndNothingForAnEmptyOrMissingFile) {
    QTemporaryDir dir;
    std::string bytes(1000, '\0');
    // 13 and 256 have no common factor, so the 1000 bytes run through every byte value, including
    // zero and line breaks. A read in text mode or up to the first zero would not survive the
    // round trip.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13);
    const QString full = dir.filePath(QStringLiteral("full.bin")), empty = dir.filePath(QStringLiteral("empty.bin"));
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Closing flushes the bytes to disk before ReadFileData opens the file by its path.
    f.close();
    QFile e(empty);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.close();
    const QString data = ReadFileData(full);
    const QStringList lines = data.split(QStringLiteral("\r\n"));
    // 1000 bytes make 334 groups of three, the last one padded, so 1336 characters: 17 lines of 76
    // and one of 44. A line break at the end would give a nineteenth, empty piece.
    ASSERT_EQ(lines.size(), 18);
    for (int i = 0; i < 17; ++i) EXPECT_EQ(lines[i].size(), 76);
    EXPECT_EQ(Base64Decode(data.toStdString()), bytes);
    // An empty file and a missing one both give an empty text, so a caller cannot tell them apart
    // by the result.
    EXPECT_EQ(ReadFileData(empty), QString());
    EXPECT_EQ(ReadFileData(dir.filePath(QStringLiteral("gone.bin"))), QString());
}

TEST(AttachmentTransfer, RepliesSetTheUploadStateOnlyWhenReadable) {
    struct Case {
        std::optional<Json> reply;
        int before, after;
    };
    // The msg member decides: empty means done, any text means failed. With no reply, or one
    // without msg, the earlier state stays, even when a tbid came along. A failed upload can still
    // turn to done on a later try.
    const std::vector<Case> cases = {
        {Json{{"msg", ""}, {"tbid", "5"}}, kUploadWaiting, kUploadDone},
        {Json{{"msg", "未找到业主：A1"}}, kUploadWaiting, kUploadFailed},
        {Json{{"msg", ""}}, kUploadFailed, kUploadDone},
        {std::nullopt, kUploadFailed, kUploadFailed},
        {std::nullopt, kUploadWaiting, kUploadWaiting},
        {Json{{"tbid", "5"}}, kUploadWaiting, kUploadWaiting},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyUploadReply(c.reply, c.before), c.after) << (c.reply ? c.reply->dump() : "none");

    // QUJD decodes to ABC and RA== to D; the line break between them is skipped.
    EXPECT_EQ(ReadFetchedFile(Json{{"filecontent", "QUJD\r\nRA=="}}), std::optional<std::string>("ABCD"));
    // Empty content counts as no file, so the result is nullopt and not an empty string.
    EXPECT_EQ(ReadFetchedFile(Json{{"filecontent", ""}, {"msg", "图文文件不存在"}}), std::nullopt);
    EXPECT_EQ(ReadFetchedFile(Json{{"msg", ""}}), std::nullopt);
    EXPECT_EQ(ReadFetchedFile(std::nullopt), std::nullopt);
    // Content that is not Base64 also gives nullopt, not a partly decoded file.
    EXPECT_EQ(ReadFetchedFile(Json{{"filecontent", "@@"}}), std::nullopt);
}
