// The viewer's pages are the picture rows of the manager's table in its order: documents are
// never reached, the table is neither filtered nor moved, and the paging buttons follow the
// position.
#include <gtest/gtest.h>

#include "client/import/attachments/PicturePaging.h"
#include "common/MemTable.h"

using namespace qv;

namespace {

// A table shaped like the manager's read of "v_aa_picfilelist a".
struct ManagerTable {
    MemTable t;
    // Fields have to be declared before open(), and add() finds them by name, so a new field needs
    // a line in both places.
    ManagerTable() {
        t.addField("picfileid", FieldType::Int32);
        t.addField("referbilltype", FieldType::Int32);
        t.addField("filename", FieldType::WideString, 60);
        t.addField("showflag", FieldType::Int32);
        t.addField("by_refercode", FieldType::WideString, 50);
        t.addField("by_refername", FieldType::WideString, 50);
        t.addField("username", FieldType::WideString, 100);
        t.addField("remark", FieldType::WideString, 100);
        t.addField("filesize", FieldType::WideString, 20);
        t.open();
    }
    // Appends one row in which only id, showflag and username vary. The stored filename is made
    // from the id, so id 4 gives "{4}.jpg", and it ends in .jpg for documents too: the extension
    // of that field cannot be what marks a picture.
    void add(int id, int showflag, const char* username) {
        t.append();
        t.field("picfileid").setInteger(id);
        t.field("referbilltype").setInteger(1);
        t.field("filename").setString("{" + std::to_string(id) + "}.jpg");
        t.field("showflag").setInteger(showflag);
        t.field("by_refercode").setString("S-07");
        t.field("by_refername").setString("王五");
        t.field("username").setString(username);
        t.field("remark").setString("");
        t.field("filesize").setString("35K");
        t.post();
    }
};

// Pages from the first picture to the last with Next() and collects the user names in that order.
// Current() is dereferenced before the end check, so p must hold at least one picture. On return p
// stands on the last page, which the caller uses for its next step.
std::vector<QString> Walk(PicturePages& p) {
    std::vector<QString> names;
    p.First();
    for (;;) {
        names.push_back(p.Current()->username);
        if (p.No() == p.Count()) break;
        p.Next();
    }
    return names;
}

}  // namespace

TEST(PicturePages, PicturesOnlyInTableOrderAndTheTableUntouched) {
    ManagerTable m;
    m.add(9, 1, "默认.jpg");
    m.add(3, 0, "合同.pdf");
    m.add(4, 1, "门头.jpg");
    m.add(5, 0, "表.xlsx");
    m.add(6, 1, "客厅.png");
    // Puts the table on its third row, id 4, before loading, so that the recNo() check below can
    // tell a table left alone from one that was walked through.
    m.t.moveTo(3);

    PicturePages p;
    p.Load(m.t, 4);
    EXPECT_EQ(p.Count(), 3);
    // Id 4 is the third row of the table but the second picture, because the document with id 3 is
    // not counted.
    EXPECT_EQ(p.No(), 2);
    EXPECT_EQ(p.Current()->filename, QStringLiteral("{4}.jpg"));
    EXPECT_EQ(p.Current()->referbilltype, 1);
    EXPECT_EQ(Walk(p), (std::vector<QString>{QStringLiteral("默认.jpg"), QStringLiteral("门头.jpg"), QStringLiteral("客厅.png")}));
    p.Next();  // past the last: stays
    EXPECT_EQ(p.No(), 3);
    p.First();
    p.Prior();
    EXPECT_EQ(p.No(), 1);
    p.Last();
    EXPECT_EQ(p.Current()->username, QStringLiteral("客厅.png"));
    // Loading and paging are done by now; all five rows are still visible and the position is the
    // 3 set above.
    EXPECT_EQ(m.t.recordCount(), 5);
    EXPECT_EQ(m.t.recNo(), 3);

    // An id that is not a picture (or gone) starts at the first picture; no pictures, no page.
    p.Load(m.t, 3);
    EXPECT_EQ(p.No(), 1);
    ManagerTable docs;
    // With documents alone the count and the number are both 0 and there is no current row, while
    // a loaded picture is numbered from 1.
    docs.add(1, 0, "a.pdf");
    p.Load(docs.t, 1);
    EXPECT_EQ(p.Count(), 0);
    EXPECT_EQ(p.No(), 0);
    EXPECT_EQ(p.Current(), nullptr);
    // A table that was neither given fields nor opened counts as one without pictures rather than
    // as an error.
    MemTable closed;
    p.Load(closed, 1);
    EXPECT_EQ(p.Count(), 0);
}

TEST(PicturePages, ButtonsFollowThePosition) {
    const struct {
        int count, no;
        // The first two flags are for going back and the last two for going forward: at 1 of 2 the
        // last pair is on, at 2 of 2 the first pair.
        PagingButtons expected;
    } cases[] = {
        {0, 0, {false, false, false, false}},
        {1, 1, {false, false, false, false}},
        {2, 1, {false, false, true, true}},
        {2, 2, {true, true, false, false}},
        {5, 1, {false, false, true, true}},
        {5, 3, {true, true, true, true}},
        {5, 5, {true, true, false, false}},
    };
    for (const auto& c : cases) EXPECT_EQ(PagingButtonsFor(c.count, c.no), c.expected) << c.count << "/" << c.no;
    EXPECT_EQ(PictureCountText(1), QStringLiteral("总张数：1"));
    EXPECT_EQ(PictureNoText(12), QStringLiteral("当前张：12"));
}

TEST(PicturePages, DetailsAreFourteenLinesWithTheirLabels) {
    PictureRow r;
    r.refercode = QStringLiteral("A-101");
    r.refername = QStringLiteral("张三");
    r.username = QStringLiteral("备注：门头.jpg");  // a value that looks like a label stays a value
    r.remark = QStringLiteral("南门");
    r.filesize = QStringLiteral("350K");
    const QStringList lines = PictureDetailLines(r);
    // Five labels with a value each and an empty line between the groups make 5 × 2 + 4 = 14
    // lines.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("编号："), QStringLiteral("A-101"), QString(), QStringLiteral("名称："),
                                  QStringLiteral("张三"), QString(), QStringLiteral("图片名称："), QStringLiteral("备注：门头.jpg"),
                                  QString(), QStringLiteral("备注："), QStringLiteral("南门"), QString(),
                                  QStringLiteral("文件大小："), QStringLiteral("350K")}));
    std::vector<int> labels;
    for (int i = 0; i < lines.size(); ++i)
        if (IsPictureDetailLabel(lines.at(i))) labels.push_back(i);
    EXPECT_EQ(labels, (std::vector<int>{0, 3, 6, 9, 12}));
}
