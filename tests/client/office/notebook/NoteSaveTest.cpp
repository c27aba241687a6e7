// The requests the note editor sends and the notebook's visibility condition.
#include <gtest/gtest.h>

#include "client/office/notebook/NoteSave.h"
#include "common/MemTable.h"
#include "tests/client/office/records/AuthoredSaveExpect.h"
#include "tests/support/client/QStringPrinter.h"

using namespace qv;
using namespace qv::test;

namespace {

const QString kNow = QStringLiteral("2021-06-26 10:00:00");
// The shared checks expect the first name as the table written to, the second as the view to
// reload, and the third as the key column that identifies the row in an update.
const AuthoredTable kNotes{QStringLiteral("oa_note"), QStringLiteral("v_oa_note"), QStringLiteral("noteid")};

// Fills a closed table with one note, key 5, and leaves that row current so that LoadedNote can
// read it. The content is stored with \r\n while the typed forms below use \n, so the "nothing
// changed" cases hold only if line breaks are made equal before the comparison.
void StoredNote(MemTable& t, int flag) {
    t.addField("noteid", FieldType::Int32);
    t.addField("title", FieldType::WideString, 50);
    t.addField("content", FieldType::WideMemo);
    t.addField("flag", FieldType::Int32);
    t.open();
    t.append();
    t.field("noteid").setInteger(5);
    t.field("title").setString("周会");
    t.field("content").setString("周一\r\n九点");
    t.field("flag").setInteger(flag);
    t.post();
}

TEST(NoteSave, AnEditedNoteSendsOnlyWhatChanged) {
    struct Case {
        const char* what;
        int storedFlag;
        NoteForm typed;
        QString set;  // "" = nothing sent
        // Expected duplicate test for the title. An unchanged title gives "noteid<0", which no
        // positive key meets, so the note's own title cannot block the save.
        QString titleTest;
    } cases[] = {
        {"nothing changed, private", 1, {QStringLiteral("周会"), QStringLiteral("周一\n九点"), true}, "", ""},
        {"nothing changed, shared", 0, {QStringLiteral("周会"), QStringLiteral("周一\n九点"), false}, "", ""},
        {"only made shared", 1, {QStringLiteral("周会"), QStringLiteral("周一\n九点"), false},
         "flag=0,updatetime='2021-06-26 10:00:00',updateopid=4", "noteid<0"},
        {"only made private", 0, {QStringLiteral("周会"), QStringLiteral("周一\n九点"), true},
         "flag=1,updatetime='2021-06-26 10:00:00',updateopid=4", "noteid<0"},
        {"only the content", 1, {QStringLiteral("周会"), QStringLiteral("周二"), true},
         "content='周二',updatetime='2021-06-26 10:00:00',updateopid=4", "noteid<0"},
        {"everything, in field order, quotes doubled", 1, {QStringLiteral("Bob's 周会"), QStringLiteral("'x'"), false},
         "title='Bob''s 周会',content='''x''',flag=0,updatetime='2021-06-26 10:00:00',updateopid=4",
         "title='Bob''s 周会'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemTable stored;
        StoredNote(stored, c.storedFlag);
        // The braces hold the mode, the key, the operator and the time: key 5 ends up in the row
        // condition, 4 in updateopid and kNow in updatetime.
        const SaveRequest r = BuildNoteSave({2, 5, 4, kNow}, c.typed, LoadedNote(stored));
        // The shared update check demands Kind::Update at once, so cases that send nothing must be
        // settled before it.
        if (c.set.isEmpty()) {
            EXPECT_EQ(r.kind, SaveRequest::Kind::NothingChanged);
            continue;
        }
        ExpectAuthoredUpdate(r, kNotes, 5, c.set, c.titleTest);
    }
}

TEST(NoteSave, ANewNoteIsInsertedWithItsPrivateState) {
    MemTable stored;
    StoredNote(stored, 1);
    // Modes 0 and 1 both insert. The first element spells out std::tuple because the bare braces
    // after it take their type from it.
    for (const auto& [mode, isPrivate, flag] : {std::tuple{0, true, "1"}, {1, false, "0"}, {0, false, "0"}}) {
        SCOPED_TRACE(mode);
        const NoteForm typed{QStringLiteral("Bob's 周会"), QStringLiteral("第'一'行"), isPrivate};
        // Mode 0 passes the stored key 5 and mode 1 passes 0, yet neither insert lists noteid. The
        // flag comes from the form and not from the stored row: that row has flag 1, and typing
        // "not private" still gives 0.
        const SaveRequest r = BuildNoteSave({mode, mode == 0 ? 5 : 0, 4, kNow}, typed, LoadedNote(stored));
        ExpectAuthoredInsert(r, kNotes, QStringLiteral("title,content,opdate,opid,flag,updatetime,updateopid"),
                             QStringLiteral("'Bob''s 周会','第''一''行','2021-06-26 10:00:00',4,") +
                                 QString::fromLatin1(flag) + QStringLiteral(",'2021-06-26 10:00:00',4"),
                             QStringLiteral("title='Bob''s 周会'"));
    }
}

TEST(NoteSave, VisibilityAndTheStoredState) {
    // The parentheses keep the "or" together when the condition is joined to others with "and".
    EXPECT_EQ(NoteVisibilityCondition(17), QStringLiteral("(opid=17 or flag=0)"));
    MemTable priv, shared;
    StoredNote(priv, 1);
    StoredNote(shared, 0);
    EXPECT_TRUE(LoadedNote(priv).isPrivate);
    EXPECT_FALSE(LoadedNote(shared).isPrivate);
    EXPECT_EQ(LoadedNote(priv).content, QStringLiteral("周一\n九点"));
    // A table without a row must not be read as private, so the result falls back to false.
    EXPECT_FALSE(LoadedNote(MemTable()).isPrivate) << "no row";
}

}  // namespace
