/*
 * Turns the notice form into an insert of all its fields or an update of the changed ones.
 * LoadedNotice converts the stored row to the forms the editor uses, and BuildNoticeSave compares
 * the two field by field; if the forms differed, untouched fields would be written as changes.
 */
#include "client/office/callboard/NoticeSave.h"

#include "client/office/records/AuthoredRecords.h"

namespace qv {

NoticeForm LoadedNotice(const MemTable& t) {
    NoticeForm n;
    n.title = LoadedText(t, "title");
    n.start = DateTimeEditorText(LoadedText(t, "startdate"));
    n.end = DateTimeEditorText(LoadedText(t, "enddate"));
    n.content = EditorLineBreaks(LoadedText(t, "content"));
    return n;
}

SaveRequest BuildNoticeSave(const NoticeSaveContext& c, const NoticeForm& typed, const NoticeForm& stored) {
    const AuthoredTable notices{QStringLiteral("oa_callboard"), QStringLiteral("v_oa_callboard"),
                                QStringLiteral("callboardid")};
    if (InsertsRecord(c))
        return AuthoredInsert(notices, c, typed.title, typed.content, QStringLiteral("startdate,enddate"),
                              QuotedValues({typed.start, typed.end}));
    if (typed == stored) return SaveRequest::Nothing();
    // Holds changed columns only: if just the end time differs, the set is enddate alone and the
    // title flag passed below is false.
    SetList set;
    if (typed.title != stored.title) set.text(QStringLiteral("title"), typed.title);
    if (typed.start != stored.start) set.text(QStringLiteral("startdate"), typed.start);
    if (typed.end != stored.end) set.text(QStringLiteral("enddate"), typed.end);
    if (typed.content != stored.content) set.text(QStringLiteral("content"), typed.content);
    return AuthoredUpdate(notices, c, set, typed.title != stored.title, typed.title);
}

}  // namespace qv
