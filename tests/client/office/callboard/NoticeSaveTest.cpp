// The requests the notice editor sends, from the stored notice as the server
// returned it and the texts the editor shows: the insert's value list, the
// update's SET list of the changed fields with the title test, or nothing.
#include <gtest/gtest.h>

#include "client/office/callboard/NoticeSave.h"
#include "common/MemTable.h"
#include "tests/client/office/records/AuthoredSaveExpect.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;
using namespace qv::test;

namespace {

const QString kNow = QStringLiteral("2021-06-26 10:00:00");
const AuthoredTable kNotices{QStringLiteral("oa_callboard"), QStringLiteral("v_oa_callboard"),
                             QStringLiteral("callboardid")};

// The editor's table after its read of notice 7 (dates as the view delivers them).
void StoredNotice(MemTable& t) {
    t.addField("callboardid", FieldType::Int32);
    t.addField("title", FieldType::WideString, 50);
    t.addField("content", FieldType::WideMemo);
    t.addField("startdate", FieldType::DateTime);
    t.addField("enddate", FieldType::DateTime);
    t.addField("opid", FieldType::Int32);
    t.open();
    t.append();
    t.field("callboardid").setInteger(7);
    t.field("title").setString("停水通知");
    t.field("content").setString("今晚停水\r\n请备水");
    t.field("startdate").setDateTime(DateTime::fromParts(2021, 6, 26));  // midnight: shown as its date
    t.field("enddate").setDateTime(DateTime::fromParts(2021, 6, 30, 18, 0, 0));
    t.field("opid").setInteger(3);
    t.post();
}

// What the editor shows for the stored notice, before any typing.
NoticeForm Shown() {
    return {QStringLiteral("停水通知"), QStringLiteral("2021-06-26 00:00:00"), QStringLiteral("2021-06-30 18:00:00"),
            QStringLiteral("今晚停水\n请备水")};
}

TEST(NoticeSave, AnEditedNoticeSendsOnlyWhatChanged) {
    MemTable stored;
    StoredNotice(stored);
    EXPECT_EQ(LoadedNotice(stored), Shown()) << "the stored notice reads as the editor shows it";
    struct Case {
        const char* what;
        NoticeForm typed;
        QString set;       // "" = nothing sent ("no")
        QString titleTest;
    };
    NoticeForm content = Shown();
    content.content = QStringLiteral("改期到明晚");
    NoticeForm renamed = Shown();
    renamed.title = QStringLiteral("O'Neil 的通知");
    NoticeForm period = Shown();
    period.end = QStringLiteral("2021-07-01 08:00:00");
    period.start = QStringLiteral("2021-06-27 00:00:00");
    NoticeForm quotes = Shown();
    quotes.title = QStringLiteral("it's");
    quotes.content = QStringLiteral("'a' ''b''");
    const Case cases[] = {
        {"nothing changed", Shown(), "", ""},
        {"only the content", content,
         "content='改期到明晚',updatetime='2021-06-26 10:00:00',updateopid=3", "callboardid<0"},
        {"a renamed title", renamed,
         "title='O''Neil 的通知',updatetime='2021-06-26 10:00:00',updateopid=3", "title='O''Neil 的通知'"},
        {"the period, in field order", period,
         "startdate='2021-06-27 00:00:00',enddate='2021-07-01 08:00:00',updatetime='2021-06-26 10:00:00',updateopid=3",
         "callboardid<0"},
        {"quotes in title and content", quotes,
         "title='it''s',content='''a'' ''''b''''',updatetime='2021-06-26 10:00:00',updateopid=3", "title='it''s'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SaveRequest r = BuildNoticeSave({2, 7, 3, kNow}, c.typed, LoadedNotice(stored));
        if (c.set.isEmpty()) {
            EXPECT_EQ(r.kind, SaveRequest::Kind::NothingChanged);
            continue;
        }
        ExpectAuthoredUpdate(r, kNotices, 7, c.set, c.titleTest);
    }
}

TEST(NoticeSave, ANewNoticeIsInsertedWholeAlsoFromAWindowOpenedForEditing) {
    MemTable stored;
    StoredNotice(stored);
    NoticeForm typed = Shown();
    typed.title = QStringLiteral("O'Neil 的通知");
    typed.content = QStringLiteral("第'一'行\n第二行");
    // 0: 保存新增 (also in a window opened on notice 7, which stays as it is); 1: a new notice, 保存退出.
    for (const auto& [mode, recordId] : {std::pair{0, 7}, {0, 0}, {1, 0}}) {
        SCOPED_TRACE(mode);
        const SaveRequest r = BuildNoticeSave({mode, recordId, 3, kNow}, typed, LoadedNotice(stored));
        ExpectAuthoredInsert(r, kNotices,
                             QStringLiteral("title,content,opdate,opid,startdate,enddate,updatetime,updateopid"),
                             QStringLiteral("'O''Neil 的通知','第''一''行\n第二行','2021-06-26 10:00:00',3,"
                                            "'2021-06-26 00:00:00','2021-06-30 18:00:00','2021-06-26 10:00:00',3"),
                             QStringLiteral("title='O''Neil 的通知'"));
        EXPECT_EQ(r.insert.billflag, 0);
        EXPECT_EQ(r.insert.billid, 0);
        EXPECT_EQ(r.insert.referbillid, 0);
    }
}

// Titles of blanks are no empty titles, and nothing is trimmed on the way.
TEST(NoticeSave, TextsGoAsTyped) {
    const NoticeForm typed{QStringLiteral("  "), QStringLiteral("2021-06-26 00:00:00"), QStringLiteral("2021-06-26 00:00:00"),
                           QStringLiteral(" x ")};
    const SaveRequest r = BuildNoticeSave({1, 0, 9, kNow}, typed, {});
    EXPECT_EQ(r.insert.fldcontent, QStringLiteral("'  ',' x ','2021-06-26 10:00:00',9,'2021-06-26 00:00:00',"
                                                  "'2021-06-26 00:00:00','2021-06-26 10:00:00',9"));
}

}  // namespace
