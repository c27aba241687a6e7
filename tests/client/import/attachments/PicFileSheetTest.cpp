// The attachment manager's logic: the list condition, the rights and refusals of its commands,
// what a thumbnail carries, which thumbnail a reply gives, how a row opens, the edit condition
// and the delete walk with its failure list.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "client/import/attachments/PicFileSheet.h"
#include "common/Base64.h"
#include "common/protocol/Methods.h"

using namespace qv;

namespace {

// Builds an attachment whose stored name follows from its id: 11 with the usual type gives
// {G11}.jpg. The delete tests use these names as keys for the server's answers. defaultflag is not
// set here, so a test that needs it sets it itself.
ThumbnailInfo Info(int id, const QString& user, const QString& type = QStringLiteral(".jpg"), int showflag = 1) {
    ThumbnailInfo t;
    t.picfileid = id;
    t.referbilltype = 0;
    t.refermasterid = 7;
    t.referdetailid = 7;
    t.filename = QStringLiteral("{G%1}").arg(id) + type;
    t.username = user;
    t.showflag = showflag;
    t.filetype = type;
    return t;
}

// A server reply with a single text member, which also serves to test replies that lack the member
// a function looks for.
Json Result(const char* member, const std::string& value) {
    Json j = Json::object();
    j[member] = value;
    return j;
}

}  // namespace

TEST(PicFileSheet, ListConditionLeavesOutConfidentialRowsWithoutTheRight) {
    // With the right to see confidential rows the condition names the target alone; without it,
    // bm=0 is added at the end and the server leaves those rows out itself.
    EXPECT_EQ(PicFileListCondition(0, 12, 12, true), QStringLiteral("referbilltype=0 and refermasterid=12 and referdetailid=12"));
    EXPECT_EQ(PicFileListCondition(1, 3, 4, false),
              QStringLiteral("referbilltype=1 and refermasterid=3 and referdetailid=4 and bm=0"));
}

TEST(PicFileSheet, RightsAndRefusalsOfEveryCommand) {
    // kind is the same number as referbilltype elsewhere, 0 or 1 here. tail is the part of the
    // refusal that depends on the kind and the command; the text before it is the same in all the
    // cases.
    struct Case {
        int kind;
        PicFileOp op;
        const char* right;
        const char* tail;
    } cases[] = {
        {0, PicFileOp::Add, "0101103", "业主图文中添加【新增】权限！"},
        {0, PicFileOp::Edit, "0101104", "业主图文中添加【修改】权限！"},
        {0, PicFileOp::Delete, "0101105", "业主图文中添加【删除】权限！"},
        {0, PicFileOp::Export, "0101110", "业主图文中添加【导出】权限！"},
        {1, PicFileOp::Add, "0100503", "员工图文中添加【新增】权限！"},
        {1, PicFileOp::Edit, "0100504", "员工图文中添加【修改】权限！"},
        {1, PicFileOp::Delete, "0100505", "员工图文中添加【删除】权限！"},
        {1, PicFileOp::Export, "0100510", "员工图文中添加【导出】权限！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        EXPECT_EQ(PicFileOpRight(c.kind, c.op), QString::fromLatin1(c.right));
        EXPECT_EQ(PicFileOpRefusal(c.kind, c.op),
                  QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->") +
                      QString::fromUtf8(c.tail));
    }
    // A kind outside the table gives an empty right and no code of another kind, so the caller can
    // tell that none applies.
    EXPECT_TRUE(PicFileOpRight(2, PicFileOp::Delete).isEmpty());
}

TEST(PicFileSheet, ThumbnailInfoIsNineStringsInOrderAndReadsBack) {
    // The name holds quotes and Chinese characters: the quotes have to be escaped in the JSON
    // text, the characters have to stay as they are.
    ThumbnailInfo t = Info(42, QStringLiteral("合同 \"甲\".pdf"), QStringLiteral(".pdf"), 0);
    t.defaultflag = true;
    const QString text = ThumbnailInfoText(t);
    // Compared as text and not as parsed JSON, so the order of the members and the quotes around
    // the numbers are checked as well. A true flag is written as "-1".
    EXPECT_EQ(text.toStdString(),
              R"({"picfileid":"42","referbilltype":"0","refermasterid":"7","referdetailid":"7","filename":"{G42}.pdf",)"
              R"("username":"合同 \"甲\".pdf","showflag":"0","defaultflag":"-1","filetype":".pdf"})");
    const auto back = ParseThumbnailInfo(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->picfileid, 42);
    EXPECT_EQ(back->username, t.username);
    EXPECT_TRUE(back->defaultflag);
    EXPECT_EQ(back->filetype, QStringLiteral(".pdf"));
    // An empty text, an array, an id that is not a number and an id given as a bare number instead
    // of a string are all refused. The parser then returns no value rather than a half-filled one.
    for (const char* bad : {"", "[]", R"({"picfileid":"x"})", R"({"picfileid":1})"})
        EXPECT_FALSE(ParseThumbnailInfo(QString::fromUtf8(bad))) << bad;
}

TEST(PicFileSheet, CaptionsOfAThumbnail) {
    // An empty caption becomes one space, so the caption is never an empty text. The caption above
    // the picture differs: without the mark it is really empty.
    EXPECT_EQ(ThumbInfoCaption(QString()), QStringLiteral(" "));
    EXPECT_EQ(ThumbInfoCaption(QStringLiteral("a.jpg")), QStringLiteral("a.jpg"));
    EXPECT_EQ(ThumbBottomCaption(QString()), QStringLiteral(" "));
    EXPECT_EQ(ThumbTopCaption(true), QStringLiteral("【√】"));
    EXPECT_TRUE(ThumbTopCaption(false).isEmpty());
}

TEST(PicFileSheet, EditConditionKeepsViewOrder) {
    // The ids are deliberately not sorted, since sorting them would go unnoticed with 3, 5, 9. The
    // text starts with a space, and without ids it is empty instead of a condition that matches
    // everything.
    EXPECT_EQ(CheckedCondition({9, 3, 5}), QStringLiteral(" picfileid=9 or picfileid=3 or picfileid=5"));
    EXPECT_TRUE(CheckedCondition({}).isEmpty());
}

TEST(PicFileSheet, OpenActionByShowflagAndExtension) {
    // showflag is looked at before the extension: .pdf with showflag 1 opens as a picture, with 0
    // as a PDF. Upper and lower case do not matter, and an unknown or empty extension leads to a
    // download.
    struct Case {
        const char* type;
        int showflag;
        OpenAction action;
    } cases[] = {
        {".pdf", 1, OpenAction::Picture}, {".Pdf", 0, OpenAction::Pdf},       {".xls", 0, OpenAction::Excel},
        {".XLSX", 0, OpenAction::Excel},  {".doc", 0, OpenAction::Document},  {".docx", 0, OpenAction::Document},
        {".rtf", 0, OpenAction::Document}, {".txt", 0, OpenAction::Document}, {".htm", 0, OpenAction::Document},
        {".html", 0, OpenAction::Document}, {".zip", 0, OpenAction::Download}, {"", 0, OpenAction::Download},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenActionFor(Info(1, "x", QString::fromLatin1(c.type), c.showflag)), c.action) << c.type;
}

TEST(PicFileSheet, TypeIconFallsBackToNewThenNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Creates a small file under this name. Its content is no real picture, which is enough
    // because TypeIconPath looks for the file and does not decode it.
    auto touch = [&](const char* name) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("png");
    };
    touch(".doc.png");
    // Asked before .new.png exists, so there is neither an own icon nor the general one, and the
    // path is empty. The same question after the next touch gives the general icon.
    EXPECT_TRUE(TypeIconPath(dir.path(), QStringLiteral(".rar")).isEmpty());
    touch(".new.png");
    EXPECT_EQ(TypeIconPath(dir.path(), QStringLiteral(".DOC")), dir.filePath(QStringLiteral(".doc.png")));
    EXPECT_EQ(TypeIconPath(dir.path(), QStringLiteral(".rar")), dir.filePath(QStringLiteral(".new.png")));
    // Joined to the folder unchecked, this type would lead out of it. It is treated like an
    // unknown one and gets the general icon.
    EXPECT_EQ(TypeIconPath(dir.path(), QStringLiteral("/../.doc")), dir.filePath(QStringLiteral(".new.png")));
}

TEST(PicFileSheet, ThumbnailFromReply) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile icon(dir.filePath(QStringLiteral(".zip.png")));
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
    // The two icon files hold different texts, so the bytes that come back tell which file was
    // read. Both are closed before the calls, so their content is on disk by then.
    icon.write("ZIPICON");
    icon.close();
    QFile fallback(dir.filePath(QStringLiteral(".new.png")));
    ASSERT_TRUE(fallback.open(QIODevice::WriteOnly));
    fallback.write("NEWICON");
    fallback.close();
    const ThumbnailInfo picture = Info(1, "a.jpg");
    const ThumbnailInfo zip = Info(2, "b.zip", QStringLiteral(".zip"), 0);

    // No reply at all and a reply without filecontent both set stop. An empty filecontent, tested
    // below, is a proper answer and does not.
    EXPECT_TRUE(ThumbnailFromReply(std::nullopt, picture, dir.path()).stop);
    EXPECT_TRUE(ThumbnailFromReply(Result("msg", ""), picture, dir.path()).stop);

    const auto pic = ThumbnailFromReply(Result("filecontent", Base64EncodeLines("JPEGDATA")), picture, dir.path());
    EXPECT_FALSE(pic.stop);
    EXPECT_EQ(pic.image, QByteArray("JPEGDATA"));

    // A picture the server has no small copy of keeps its type's icon to show instead.
    const auto empty = ThumbnailFromReply(Result("filecontent", ""), picture, dir.path());
    EXPECT_FALSE(empty.stop);
    EXPECT_TRUE(empty.image.isEmpty());
    // The folder has no icon for .jpg, so the picture falls back to .new.png. The bytes go into
    // icon and not into image, which keeps a missing small copy apart from a real one.
    EXPECT_EQ(empty.icon, QByteArray("NEWICON"));

    // Other files show their type's icon, whatever the small copy holds.
    const auto file = ThumbnailFromReply(Result("filecontent", ""), zip, dir.path());
    EXPECT_FALSE(file.stop);
    // For a file that is no picture the icon is put into image itself, and .zip has one of its
    // own, so the general icon is not used.
    EXPECT_EQ(file.image, QByteArray("ZIPICON"));
}

TEST(PicFileSheet, ThumbnailIsThePictureElseTheTypeIcon) {
    // Makes a PNG of one colour in memory. Red for the photo and blue for the icon let a single
    // pixel tell which of the two was used.
    auto encoded = [](int w, int h, QColor colour) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        return bytes;
    };
    const QByteArray photo = encoded(512, 256, Qt::red), icon = encoded(96, 96, Qt::blue);
    std::string cut = photo.toStdString();
    // Half of a PNG still starts with a valid header, so its type and size can be read although
    // the picture cannot be completed. It has to count as unreadable and not show up half drawn.
    cut.resize(cut.size() / 2);
    struct Case {
        const char* what;
        ThumbnailFetch fetch;
        QSize size;  // empty: no thumbnail
        QRgb colour;
    };
    // The fetch is given as stop, image, icon. A photo of 512 x 256 is halved to 256 x 128 to fit
    // the cell of 256 with its proportions kept, while the icon of 96 x 96 is not enlarged.
    // Without a usable image or icon the result is a null picture.
    const std::vector<Case> cases = {
        {"picture, larger than the cell", {false, photo, icon}, {256, 128}, qRgb(255, 0, 0)},
        {"no small copy", {false, QByteArray(), icon}, {96, 96}, qRgb(0, 0, 255)},
        {"small copy that does not decode", {false, QByteArray("not a picture"), icon}, {96, 96}, qRgb(0, 0, 255)},
        {"cut small copy", {false, QByteArray::fromStdString(cut), icon}, {96, 96}, qRgb(0, 0, 255)},
        {"neither", {false, QByteArray("x"), QByteArray()}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage t = ThumbnailPictureOf(c.fetch, 256);
        // The default size of the last case counts as empty, so this one line checks both that a
        // thumbnail exists and that none does.
        EXPECT_EQ(t.isNull(), c.size.isEmpty());
        if (!t.isNull()) {
            EXPECT_EQ(t.size(), c.size);
            // The mask removes the alpha byte, which may differ with the picture's format, and
            // leaves red, green and blue.
            EXPECT_EQ(t.pixel(t.width() / 2, t.height() / 2) & 0xFFFFFF, c.colour & 0xFFFFFF);
        }
    }
}

TEST(PicFileSheet, DownloadNameIsTheFileNamePart) {
    EXPECT_EQ(DownloadSaveNameOf(QStringLiteral("合同.pdf")), QStringLiteral("合同.pdf"));
    // Names come from other computers, so both slash and backslash count as separators and what
    // stands before the last one is dropped. A saved file therefore cannot end up outside the
    // chosen folder through its name.
    EXPECT_EQ(DownloadSaveNameOf(QStringLiteral("../../etc/passwd")), QStringLiteral("passwd"));
    EXPECT_EQ(DownloadSaveNameOf(QStringLiteral("C:\\Users\\a\\b.doc")), QStringLiteral("b.doc"));
}

// A, B and C checked at positions 1, 3 and 4; the server answers by stored name.
class DeleteWalk : public ::testing::Test {
protected:
    // Runs the walk over the three checked thumbnails and returns the failure text. In replies, an
    // empty text means deleted, any other text is the server's reason, and nullopt stands for no
    // answer.
    QString run(const std::map<QString, std::optional<std::string>>& replies) {
        // The positions have gaps because unchecked thumbnails lie between. They are what the
        // failure list prints and what the removal callback receives, not places in this vector.
        const std::vector<CheckedThumb> checked = {
            {1, Info(11, "A.jpg")}, {3, Info(13, "B.jpg")}, {4, Info(14, "C.jpg")}};
        return DeleteCheckedFiles(
            checked,
            [&](const QString& method, const RequestBody& body) -> std::optional<Json> {
                EXPECT_EQ(method, MethodPath(method::kPostFile));
                // A delete goes through the same method as an upload; the editflag 2 tells them
                // apart, and the stored name says which file is meant.
                EXPECT_EQ(body.json().at("editflag"), "2");
                const QString name = QString::fromStdString(body.json().at("filename").get<std::string>());
                order.push_back(name);
                // at throws for a name without a planned reply, so a post for the wrong file does
                // not go unnoticed.
                const auto& r = replies.at(name);
                if (!r) return std::nullopt;
                return Result("msg", *r);
            },
            [&](int position) { removed.push_back(position); });
    }
    // order holds the stored names as they were posted, refused ones included; removed holds the
    // positions whose thumbnail was taken out of the view. The difference between them is the
    // failures.
    std::vector<QString> order;
    std::vector<int> removed;
};

TEST_F(DeleteWalk, GoesFromLastToFirstAndListsEveryFailureInViewOrder) {
    const QString failures = run({{"{G11}.jpg", std::string("图文已被引用！")},
                                  {"{G13}.jpg", std::nullopt},
                                  {"{G14}.jpg", std::string()}});
    // Going backwards keeps the positions valid: taking out 4 does not move 3 or 1, whereas taking
    // out 1 first would turn 3 into 2.
    EXPECT_EQ(order, (std::vector<QString>{"{G14}.jpg", "{G13}.jpg", "{G11}.jpg"}));
    EXPECT_EQ(removed, std::vector<int>{4});
    // The failures occur in the order 3, 1 but are listed as 1, 3, as the operator sees them. The
    // server's reason is used where there is one, and a missing answer gets a general text.
    EXPECT_EQ(failures, QStringLiteral("序号1：A.jpg：图文已被引用！\r\n序号3：B.jpg：删除失败！\r\n"));
}

TEST_F(DeleteWalk, OnlyALaterFailureIsStillListed) {
    const QString failures =
        run({{"{G11}.jpg", std::string()}, {"{G13}.jpg", std::string("不能删除")}, {"{G14}.jpg", std::string()}});
    // The refusal at 3 does not end the walk: 4 was removed before it and 1 is still removed after
    // it.
    EXPECT_EQ(removed, (std::vector<int>{4, 1}));
    // The last reply was a success, and the failure in the middle must not be lost because of
    // that.
    EXPECT_EQ(failures, QStringLiteral("序号3：B.jpg：不能删除\r\n"));
}

TEST_F(DeleteWalk, AllDeletedListsNothing) {
    // An empty text is how the caller learns that there is nothing to report.
    EXPECT_TRUE(run({{"{G11}.jpg", std::string()}, {"{G13}.jpg", std::string()}, {"{G14}.jpg", std::string()}}).isEmpty());
    EXPECT_EQ(removed, (std::vector<int>{4, 3, 1}));
}
