// Attachments stored and served by the real server: files of owners and staff members come back
// byte for byte, pictures get their two smaller pictures, shared files stay while a row names
// them, and the bulk import finds the one owner a name means.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "server/storage/attachments/Thumbnails.h"
#include "tests/e2e/server/AttachmentFixture.h"
#include "tests/support/pictures/TestPictures.h"

using namespace qv;
using namespace qv::test;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class AttachmentTest : public AttachmentFixture {};

// A picture's size in pixels. {0,0} stands for no picture expected, and SizeOf answers {-1,-1} for
// bytes that are no JPEG, so a broken picture equals neither an expected size nor "none".
struct Size {
    int w = 0, h = 0;
    bool operator==(const Size&) const = default;
};
// Lets a failed comparison print 256x192 instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const Size& s) { return o << s.w << "x" << s.h; }

Size SizeOf(const std::string& jpeg) {
    Size s;
    if (!JpegSize(jpeg, &s.w, &s.h)) return {-1, -1};
    return s;
}

// Asks the server's own function for the expected size, so the rounding always agrees. The tests
// thus check that the stored pictures follow that rule, not the rule itself.
Size Fit(int w, int h, int box) {
    Size s;
    server::FitInBox(w, h, box, &s.w, &s.h);
    return s;
}

}  // namespace

// Sends each kind of file through add and fetch, then looks at its row and its two smaller
// pictures. A file the server cannot make pictures from must still be stored and come back
// unchanged.
TEST_F(AttachmentTest, FilesOfOwnersAndStaffComeBackWholeAndPicturesGetTheirSmallerPictures) {
    const long long house = addHouse("AT-1", "图文业主一");
    const int staff = addOperator("at-staff", "pw-s", {});
    struct Case {
        const char* what;
        int kind;
        long long record;
        std::string ext;
        std::string bytes;
        int showflag;
        Size large, small;  // {0,0}: none made
    };
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    // 7 and 256 have no common factor, so the 3000 bytes run through every byte value, zero
    // included. Any handling of the content as text would show.
    for (int i = 0; i < 3000; ++i) pdf += static_cast<char>(i * 7 % 256);
    const std::string photo = MakeJpeg(1200, 900, 3), tall = MakePng(300, 500), tiny = MakeJpeg(40, 30, 5);
    // The 40x30 photo already fits the box of 256 and must not be enlarged. EMF, the cut JPEG, the
    // undecodable bytes and the text named .png are all sent as pictures with showflag 1, yet get
    // no smaller ones.
    const std::vector<Case> cases = {
        {"owner photo", 0, house, ".jpg", photo, 1, Fit(1200, 900, 256), Fit(1200, 900, 64)},
        {"owner PNG", 0, house, ".png", tall, 1, Fit(300, 500, 256), Fit(300, 500, 64)},
        {"owner document", 0, house, ".pdf", pdf, 0, {}, {}},
        {"staff photo", 1, staff, ".jpeg", tiny, 1, {40, 30}, Fit(40, 30, 64)},
        {"staff file without extension", 1, staff, "", pdf, 0, {}, {}},
        {"picture that does not decode", 0, house, ".jpg", "\xFF\xD8\xFF not really a picture", 1, {}, {}},
        {"GIF", 0, house, ".gif", MakePicture(".gif", 640, 480), 1, Fit(640, 480, 256), Fit(640, 480, 64)},
        {"BMP", 0, house, ".bmp", MakePicture(".bmp", 300, 500), 1, Fit(300, 500, 256), Fit(300, 500, 64)},
        {"TIFF", 1, staff, ".tif", MakePicture(".tif", 1024, 768), 1, Fit(1024, 768, 256), Fit(1024, 768, 64)},
        {"WebP", 0, house, ".webp", MakePicture(".webp", 800, 200), 1, Fit(800, 200, 256), Fit(800, 200, 64)},
        {"EMF", 0, house, ".emf", MakeEmf(320, 240), 1, {}, {}},
        {"JPEG cut at 5 KB", 0, house, ".jpg", photo.substr(0, 5 * 1024), 1, {}, {}},
        {"text file named .png", 0, house, ".png", "just some text", 1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewFile f;
        f.kind = c.kind;
        f.record = c.record;
        f.stored = NewStoredName(c.ext);
        f.bytes = c.bytes;
        f.showflag = c.showflag;
        // Set so that the row check below sees the -1 of the request arrive as 1 in the table;
        // with the default, both would be 0.
        f.defaultFlag = true;
        const long long id = add(*admin, f);
        ASSERT_GT(id, 0);
        EXPECT_EQ(Fetch(*admin, f.stored), c.bytes);
        // Joins the columns into one text to compare them at once. For an owner photo with house 7
        // it must read 0,7,7,1,0,0,1,1, where the last 1 is the administrator's opid.
        EXPECT_EQ(scalar("SELECT referbilltype || ',' || refermasterid || ',' || referdetailid || ',' || defaultflag || ',' || "
                         "bm || ',' || upstatus || ',' || showflag || ',' || opid FROM aa_picfile WHERE picfileid = " +
                         std::to_string(id)),
                  std::to_string(c.kind) + "," + std::to_string(c.record) + "," + std::to_string(c.record) + ",1,0,0," +
                      std::to_string(c.showflag) + ",1");
        // The prefix l_ asks for the picture made for the box of 256, s_ for the one of 64.
        for (auto [prefix, size] : {std::pair{"l_", c.large}, {"s_", c.small}}) {
            bool answered = false;
            std::string msg;
            const std::string thumb = Fetch(*admin, prefix + f.stored, &answered, &msg);
            EXPECT_TRUE(answered) << prefix;
            // A smaller picture that was not made is a regular answer with empty content and a
            // message, not a failed request.
            if (size == Size{}) {
                EXPECT_EQ(thumb, "") << prefix;
                EXPECT_NE(msg, "") << prefix;
            } else {
                EXPECT_EQ(SizeOf(thumb), size) << prefix;
            }
        }
    }
}

// A picture can be small as a file and huge once decoded. The add must succeed quickly, keep the
// original and leave the smaller pictures out.
TEST_F(AttachmentTest, PictureOverThePixelLimitIsStoredWithoutSmallerPictures) {
    const long long house = addHouse("AT-BOMB", "图文业主炸弹");
    NewFile f;
    f.record = house;
    f.stored = NewStoredName(".png");
    f.bytes = MakePng(30000, 30000);
    // Guards the test itself: the file has to stay well below the size limit for uploads, or the
    // add would be refused for another reason.
    ASSERT_LT(f.bytes.size(), 32u << 20) << "900 million pixels in a small file";
    // The time covers the whole add, where a full decoding of the picture would show.
    const auto start = std::chrono::steady_clock::now();
    add(*admin, f);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "a stall";
    EXPECT_EQ(Fetch(*admin, f.stored), f.bytes);
    // Looks in the folder as well as asking the server, so a half-written picture left behind
    // would be noticed.
    EXPECT_FALSE(stored("l_" + f.stored));
    EXPECT_FALSE(stored("s_" + f.stored));
    bool answered = false;
    EXPECT_EQ(Fetch(*admin, "l_" + f.stored, &answered), "");
    EXPECT_TRUE(answered);
}

// A name counts as taken when a row holds it, whether or not its file is there. The refused add
// must neither replace the first file nor leave its own.
TEST_F(AttachmentTest, StoredNameIsNeverGivenTwiceNorOverwritten) {
    const long long house = addHouse("AT-DUP", "图文业主重复");
    NewFile f;
    f.record = house;
    f.stored = NewStoredName(".jpg");
    f.bytes = MakeJpeg(64, 64, 1);
    add(*admin, f);
    NewFile again = f;
    // Other bytes than the first file's, so that the fetch below can tell whether it was
    // overwritten.
    again.bytes = MakeJpeg(64, 64, 2);
    EXPECT_EQ(postMsg(*admin, AddBody(*admin, again)), "图文文件名重复！");
    EXPECT_EQ(count("aa_picfile", "filename = " + Lit(f.stored)), 1);
    EXPECT_EQ(Fetch(*admin, f.stored), f.bytes);

    // A row naming a file that is not in the store (a file removed by hand) still holds the name.
    const std::string orphan = NewStoredName(".jpg");
    exec("INSERT INTO aa_picfile(referbilltype, refermasterid, referdetailid, filename, showflag) VALUES(0, " +
         std::to_string(house) + ", " + std::to_string(house) + ", " + Lit(orphan) + ", 1)");
    NewFile late = f;
    late.stored = orphan;
    EXPECT_EQ(postMsg(*admin, AddBody(*admin, late)), "图文文件名重复！");
    EXPECT_FALSE(stored(orphan)) << "the refused file is not left behind";
}

// A file and its smaller pictures belong to all rows that name them. Deleting a row removes them
// only when no other row is left.
TEST_F(AttachmentTest, SharedFileStaysUntilItsLastRowIsDeleted) {
    const long long house = addHouse("AT-SHARE", "图文业主共享");
    NewFile f;
    f.record = house;
    f.stored = NewStoredName(".jpg");
    f.bytes = MakeJpeg(500, 400, 9);
    const long long first = add(*admin, f);
    // The second row is written by SQL, because an add under a name already in use is refused.
    exec("INSERT INTO aa_picfile(referbilltype, refermasterid, referdetailid, filename, showflag) SELECT referbilltype, "
         "refermasterid, referdetailid, filename, showflag FROM aa_picfile WHERE picfileid = " + std::to_string(first));
    const long long second = std::stoll(scalar("SELECT max(picfileid) FROM aa_picfile"));
    ASSERT_TRUE(stored(f.stored) && stored("l_" + f.stored) && stored("s_" + f.stored));

    // The request names the stored file, yet only the row goes: the second one still counts as a
    // user of the file.
    EXPECT_EQ(postMsg(*admin, DeleteBody(*admin, first, f.stored)), "");
    EXPECT_EQ(count("aa_picfile", "picfileid = " + std::to_string(first)), 0);
    EXPECT_EQ(Fetch(*admin, f.stored), f.bytes) << "the second row still names the file";
    EXPECT_TRUE(stored("l_" + f.stored) && stored("s_" + f.stored));

    EXPECT_EQ(postMsg(*admin, DeleteBody(*admin, second, f.stored)), "");
    // The smaller pictures have no rows of their own, so they must go together with the file.
    for (const std::string& n : {f.stored, "l_" + f.stored, "s_" + f.stored}) EXPECT_FALSE(stored(n)) << n;
    // Repeating the delete finds no row any more and gets a message instead of a silent success.
    EXPECT_EQ(postMsg(*admin, DeleteBody(*admin, second, f.stored)), "图文不存在或已被删除，请刷新后重试！");
}

TEST_F(AttachmentTest, EditChangesTheFourColumnsOnly) {
    const long long house = addHouse("AT-EDIT", "图文业主修改");
    NewFile f;
    f.record = house;
    f.stored = NewStoredName(".jpg");
    f.bytes = MakeJpeg(32, 32, 4);
    f.username = "旧名.jpg";
    const long long id = add(*admin, f);
    // All four editable columns in one request. The doubled quote stands for a single one in the
    // name, as in SQL.
    EXPECT_EQ(postMsg(*admin, EditBody(*admin, id, "defaultflag=-1,bm=-1,username='新''名.jpg',remark='备注'")), "");
    // Both flags were sent as -1 and are stored as 1, hence the leading 11. The stored file name
    // must be the one from the add.
    EXPECT_EQ(scalar("SELECT defaultflag || bm || '|' || username || '|' || remark || '|' || filename FROM aa_picfile "
                     "WHERE picfileid = " + std::to_string(id)),
              "11|新'名.jpg|备注|" + f.stored);
}

// Checks both sides of the limit: 51200 times 1024, or 52,428,800 bytes, pass and 52,428,801 do
// not. The Base64 text in the request is about a third longer, so the server must accept bodies
// well above the limit for files.
TEST_F(AttachmentTest, FileOfTheLargestAllowedSizeArrivesWholeAndOneByteMoreIsRefused) {
    const long long house = addHouse("AT-BIG", "图文业主大文件");
    NewFile f;
    f.record = house;
    f.stored = NewStoredName(".bin");
    f.showflag = 0;
    f.bytes.resize(size_t{51200} * 1024);
    // resize fills with zeros, in which a lost or shifted block could go unseen. A mark every 4093
    // bytes, a distance no power of two divides, falls at changing places within the usual block
    // sizes.
    for (size_t i = 0; i < f.bytes.size(); i += 4093) f.bytes[i] = static_cast<char>(i / 4093);
    add(*admin, f);
    EXPECT_EQ(Fetch(*admin, f.stored), f.bytes);
    NewFile over = f;
    over.stored = NewStoredName(".bin");
    over.bytes.push_back('x');
    EXPECT_EQ(postMsg(*admin, AddBody(*admin, over)), "图文文件不能超过51200K！");
    EXPECT_FALSE(stored(over.stored));
}

// The import names its owner by code or by name instead of an id. Exactly one match is accepted;
// no match, several matches and an empty key are refused, and nothing is stored for them.
TEST_F(AttachmentTest, BulkImportFindsTheOneOwnerTheKeyNames) {
    const long long byCode = addHouse("IMP-101", "导入业主甲");
    // The quote in the name must survive both the INSERT and the match condition of the import.
    const long long byName = addHouse("IMP-102", "导入业主'乙");
    // Two owners of the same name, so that matching by it cannot decide between them.
    addHouse("IMP-103", "导入重名");
    addHouse("IMP-104", "导入重名");
    struct Case {
        const char* field;
        std::string key;
        std::string msg;
        // 0 marks a case that must be refused.
        long long house;
    };
    const std::vector<Case> cases = {
        {"tablecode", "IMP-101", "", byCode},
        {"name", "导入业主'乙", "", byName},
        {"tablecode", "IMP-999", "未找到业主：IMP-999", 0},
        {"name", "导入重名", "找到多个业主：导入重名", 0},
        {"name", "", "匹配内容不能为空！", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        NewFile f;
        f.stored = NewStoredName(".jpg");
        f.bytes = MakeJpeg(80, 60, 7);
        f.username = c.key + ".jpg";
        const long long before = count("aa_picfile");
        EXPECT_EQ(postMsg(*admin, InputBody(*admin, f, c.field, c.key), "AA_InputFile"), c.msg);
        if (c.house) {
            // The request held no record ids, so these come from the owner the server found,
            // written to both columns.
            EXPECT_EQ(scalar("SELECT refermasterid || ',' || referdetailid || ',' || referbilltype FROM aa_picfile WHERE "
                             "filename = " + Lit(f.stored)),
                      std::to_string(c.house) + "," + std::to_string(c.house) + ",0");
            EXPECT_EQ(Fetch(*admin, f.stored), f.bytes);
            EXPECT_TRUE(stored("s_" + f.stored));
        } else {
            EXPECT_EQ(count("aa_picfile"), before);
            EXPECT_FALSE(stored(f.stored));
        }
    }
    // The one match is the owner added above. A second would mean that an import had made an owner
    // from its key, by name or by the unknown code.
    EXPECT_EQ(count("aa_house", "name = '导入业主''乙' OR tablecode = 'IMP-999'"), 1) << "no owner is ever created";
}
