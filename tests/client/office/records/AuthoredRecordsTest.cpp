// The rules the notice board and the notebook share: the author of a row,
// the texts of the author rule, the character count and update line, the
// date-time text the editors compare in, and which addresses become links.
#include <gtest/gtest.h>

#include "client/office/records/AuthoredRecords.h"
#include "client/office/records/ContentLinks.h"
#include "common/MemTable.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

// Three notices: 11 and 13 by operator 2, 12 by operator 5.
void Notices(MemTable& t) {
    // The rows end up at positions 0, 1 and 2 in the order of the list below, and the author test
    // moves to them by these positions.
    t.addField("callboardid", FieldType::Int32);
    t.addField("title", FieldType::WideString, 50);
    t.addField("opid", FieldType::Int32);
    t.open();
    // The explicit std::pair fixes the element type for the bare braces that follow it.
    for (auto [id, op] : {std::pair{11, 2}, {12, 5}, {13, 2}}) {
        t.append();
        t.field("callboardid").setInteger(id);
        t.field("title").setString("t" + std::to_string(id));
        t.field("opid").setInteger(op);
        t.post();
    }
}

TEST(AuthorRule, OnlyTheRowsOwnAuthor) {
    MemTable t;
    Notices(t);
    struct Case {
        int row, operatorId;
        bool author;
    } cases[] = {{0, 2, true}, {1, 2, false}, {1, 5, true}, {2, 5, false}, {2, 2, true}};
    // The author check looks at the table's current row, so each case moves there first. A failed
    // move ends the test, since the answer would then belong to another row.
    for (const Case& c : cases) {
        ASSERT_TRUE(t.moveTo(c.row));
        EXPECT_EQ(IsAuthorOfCurrentRow(t, c.operatorId), c.author) << c.row << " " << c.operatorId;
    }
    // The loop leaves the table on position 2, a row of operator 2. Key 12 still yields 5, so the
    // lookup goes by the key and not by the current row.
    EXPECT_EQ(AuthorOfKey(t, QStringLiteral("callboardid"), 12), std::optional<int64_t>(5));
    EXPECT_EQ(AuthorOfKey(t, QStringLiteral("callboardid"), 13), std::optional<int64_t>(2));
    EXPECT_EQ(AuthorOfKey(t, QStringLiteral("callboardid"), 99), std::nullopt) << "a key of no row";
    // Operator 2 wrote the row that was current until now, and key 11 existed. The empty answers
    // below therefore come from the closed table alone.
    t.close();
    EXPECT_FALSE(IsAuthorOfCurrentRow(t, 2)) << "no row, no author";
    EXPECT_EQ(AuthorOfKey(t, QStringLiteral("callboardid"), 11), std::nullopt);
}

TEST(AuthorRule, TheMessagesNameTheirKind) {
    EXPECT_EQ(NotAuthorEditText(QStringLiteral("公告")), QStringLiteral("该公告信息不是由您所新增，不能修改！"));
    EXPECT_EQ(NotAuthorDeleteText(QStringLiteral("公告")), QStringLiteral("该公告信息不是由您所新增，不能删除！"));
    EXPECT_EQ(NotAuthorEditText(QStringLiteral("记事")), QStringLiteral("该记事信息不是由您所新增，不能修改！"));
    EXPECT_EQ(NotAuthorDeleteText(QStringLiteral("记事")), QStringLiteral("该记事信息不是由您所新增，不能删除！"));
}

TEST(EditorTexts, CountUpdateLineAndDateTimes) {
    EXPECT_EQ(CharCountText(QString()), QStringLiteral("字符数：0"));
    // Four characters, one line break and two characters make 7: the break counts as a character.
    EXPECT_EQ(CharCountText(QStringLiteral("停水通知\n明天")), QStringLiteral("字符数：7"));
    EXPECT_EQ(UpdateLogText(QStringLiteral("张三"), QStringLiteral("2021-06-26 10:00:00")),
              QStringLiteral("张三最后更新于2021-06-26 10:00:00"));
    // Each input is brought to "yyyy-MM-dd HH:mm:ss": a missing time or missing seconds become
    // zeros, the T becomes a space, and the fraction .250 is dropped. Without one common form, the
    // same moment written in two ways would compare as a change.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"2021-06-26 10:05:09", "2021-06-26 10:05:09"},
        {"2021-06-26", "2021-06-26 00:00:00"},  // a midnight the table shows as its date
        {"2021-06-26 10:05", "2021-06-26 10:05:00"},
        {"2021-06-26T10:05:09", "2021-06-26 10:05:09"},
        {"2021-06-26 10:05:09.250", "2021-06-26 10:05:09"},
        {"明天", "明天"},  // no date-time: compared as it is
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateTimeEditorText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // \r\n has to become one break, not two, while a lone \r also counts as a break.
    EXPECT_EQ(EditorLineBreaks(QStringLiteral("a\r\nb\rc\nd")), QStringLiteral("a\nb\nc\nd"));
}

// The cases fix where an address ends: before a space, a full-width comma, a quote mark, or a
// closing bracket with its full stop. The case of the scheme stays as typed. An address without a
// host, or a mail address without exactly one @, gives no link.
TEST(ContentLinks, OnlyWebAndMailAddressesBecomeLinks) {
    struct Case {
        const char* text;
        std::vector<const char*> links;
    } cases[] = {
        {"详见 http://www.example.cn/a?b=1&c=2 。", {"http://www.example.cn/a?b=1&c=2"}},
        {"HTTPS://Example.cn/x，或者mailto:office@example.cn！", {"HTTPS://Example.cn/x", "mailto:office@example.cn"}},
        {"(https://example.cn/path).", {"https://example.cn/path"}},
        {"网址：https://例子.中国/页面", {"https://例子.中国/页面"}},
        {"file:///etc/passwd ftp://x.cn javascript:alert(1) www.example.cn", {}},
        {"http:// 空 https:///nohost mailto:nobody mailto:a@b@c", {}},
        {"<a href=\"http://x.cn\">点</a>", {"http://x.cn"}},
    };
    for (const Case& c : cases) {
        // Start and length count QString units, not UTF-8 bytes, so the text is converted before
        // the search and sliced in that form.
        const QString text = QString::fromUtf8(c.text);
        std::vector<QString> got;
        for (const ContentLink& l : FindContentLinks(text)) {
            EXPECT_EQ(text.mid(l.start, l.length), l.address) << c.text;
            got.push_back(l.address);
        }
        std::vector<QString> want;
        for (const char* w : c.links) want.push_back(QString::fromUtf8(w));
        EXPECT_EQ(got, want) << c.text;
    }
    EXPECT_TRUE(IsContentLinkAddress(QStringLiteral("mailto:a@b.cn")));
    // Only a single recipient is accepted; a comma list is refused as a whole.
    EXPECT_FALSE(IsContentLinkAddress(QStringLiteral("mailto:a@b.cn,c@d.cn")));
    EXPECT_FALSE(IsContentLinkAddress(QStringLiteral("file:///tmp/x")));
    EXPECT_FALSE(IsContentLinkAddress(QStringLiteral("http:relative")));
}

}  // namespace
