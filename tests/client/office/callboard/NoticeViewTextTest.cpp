// The notice view: which id texts it takes, the counter request it sends and
// the information line under the title.
#include <gtest/gtest.h>

#include "client/office/callboard/NoticeViewText.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;

namespace {

// The whole text has to be a plain decimal int: 2147483647 still fits, 2147483648 is refused
// rather than wrapped. QString::toInt alone ignores blanks at either end, so " 12" and "12 " need
// a stricter check. Zero and negative numbers do parse, so a parsed id is no proof that such a
// notice exists.
TEST(NoticeView, OnlyAWholeNumberIsAnId) {
    struct Case {
        const char* text;
        std::optional<int> id;
    } cases[] = {
        {"12", 12},           {"0", 0},          {"-3", -3},  {"2147483647", 2147483647},
        {"", std::nullopt},   {" 12", std::nullopt}, {"12 ", std::nullopt}, {"1.5", std::nullopt},
        {"12 or 1=1", std::nullopt}, {"2147483648", std::nullopt}, {"0x10", std::nullopt}, {"+4", std::nullopt},
        {"１２", std::nullopt},  // full-width digits
    };
    for (const Case& c : cases) EXPECT_EQ(ParseNoticeId(QString::fromUtf8(c.text)), c.id) << c.text;
}

TEST(NoticeView, TheCounterRaisesByOneAndTestsNothing) {
    const UpdateRequest r = NoticeCounterRequest(42);
    EXPECT_EQ(r.tbname, QStringLiteral("oa_callboard"));
    // The sum is left to the database, so two readers opening the notice at once both count. A
    // value computed in the client would let one overwrite the other.
    EXPECT_EQ(r.fldcontent, QStringLiteral("viewcnt=viewcnt+1"));
    EXPECT_EQ(r.checkid, QStringLiteral("callboardid=42"));
    EXPECT_EQ(r.checkfld, QStringLiteral("callboardid=0"));
    EXPECT_EQ(r.condition, QStringLiteral("callboardid=42"));
    EXPECT_EQ(NoticeCondition(42), QStringLiteral("callboardid=42"));
}

TEST(NoticeView, TheInformationLine) {
    const QString six(6, u' ');
    // Seconds are cut off, not rounded: 09:05:33 shows as 09:05. The four characters of the
    // content count as 4, not as their 12 UTF-8 bytes.
    EXPECT_EQ(NoticeInfoLine(QStringLiteral("张三"), QStringLiteral("2021-06-26 09:05:33"), QStringLiteral("12"),
                             QStringLiteral("今晚停水")),
              QStringLiteral("发布人：张三") + six + QStringLiteral("发布时间：2021-06-26 09:05") + six +
                  QStringLiteral("阅读：12") + six + QStringLiteral("字符数：4"));
    // A date without a time part is shown as midnight, and empty content counts 0.
    EXPECT_EQ(NoticeInfoLine(QStringLiteral("李四"), QStringLiteral("2021-06-26"), QStringLiteral("0"), QString()),
              QStringLiteral("发布人：李四") + six + QStringLiteral("发布时间：2021-06-26 00:00") + six +
                  QStringLiteral("阅读：0") + six + QStringLiteral("字符数：0"));
}

}  // namespace
