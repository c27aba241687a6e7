/*
 * Decides which notes an operator sees and turns an edited note into an insert, an update or no
 * request. LoadedNote gives the stored side of the comparison in the same form as the typed side.
 */
#include "client/office/notebook/NoteSave.h"

#include "client/office/records/AuthoredRecords.h"

namespace qv {

QString NoteVisibilityCondition(int operatorId) {
    // For operator 7 this gives "(opid=7 or flag=0)"; the parentheses keep the OR together when
    // other conditions are joined to it with AND.
    return QStringLiteral("(opid=") + QString::number(operatorId) + QStringLiteral(" or flag=0)");
}

NoteForm LoadedNote(const MemTable& t) {
    NoteForm n;
    n.title = LoadedText(t, "title");
    // Line breaks are converted before the comparison, since a differing break style would
    // otherwise make an untouched note look changed.
    n.content = EditorLineBreaks(LoadedText(t, "content"));
    n.isPrivate = LoadedFlag(t, "flag");
    return n;
}

SaveRequest BuildNoteSave(const NoteSaveContext& c, const NoteForm& typed, const NoteForm& stored) {
    const AuthoredTable notes{QStringLiteral("oa_note"), QStringLiteral("v_oa_note"), QStringLiteral("noteid")};
    if (InsertsRecord(c))
        return AuthoredInsert(notes, c, typed.title, typed.content, QStringLiteral("flag"),
                              typed.isPrivate ? QStringLiteral("1") : QStringLiteral("0"));
    // An insert has returned by now, so the stored note matters for updates alone.
    if (typed == stored) return SaveRequest::Nothing();
    SetList set;
    if (typed.title != stored.title) set.text(QStringLiteral("title"), typed.title);
    if (typed.content != stored.content) set.text(QStringLiteral("content"), typed.content);
    if (typed.isPrivate != stored.isPrivate) set.flag(QStringLiteral("flag"), typed.isPrivate);
    return AuthoredUpdate(notes, c, set, typed.title != stored.title, typed.title);
}

}  // namespace qv
