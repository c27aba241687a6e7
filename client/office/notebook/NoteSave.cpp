#include "client/office/notebook/NoteSave.h"

#include "client/office/records/AuthoredRecords.h"

namespace qv {

QString NoteVisibilityCondition(int operatorId) {
    return QStringLiteral("(opid=") + QString::number(operatorId) + QStringLiteral(" or flag=0)");
}

NoteForm LoadedNote(const MemTable& t) {
    NoteForm n;
    n.title = LoadedText(t, "title");
    n.content = EditorLineBreaks(LoadedText(t, "content"));
    n.isPrivate = LoadedFlag(t, "flag");
    return n;
}

SaveRequest BuildNoteSave(const NoteSaveContext& c, const NoteForm& typed, const NoteForm& stored) {
    const QString table = QStringLiteral("oa_note");
    const QString view = QStringLiteral("v_oa_note");
    const QString op = QString::number(c.operatorId);
    const QString flag = typed.isPrivate ? QStringLiteral("1") : QStringLiteral("0");
    const QString titleTest = QStringLiteral("title=") + Quoted(typed.title);
    if (c.saveMode == 0 || c.saveMode == 1) {
        InsertRequest r;
        r.tbname = table;
        r.fldname = QStringLiteral("title,content,opdate,opid,flag,updatetime,updateopid");
        r.fldcontent = QuotedValues({typed.title, typed.content, c.now}) + u',' + op + u',' + flag + u',' +
                       Quoted(c.now) + u',' + op;
        r.condition = titleTest;
        r.repeat = QStringLiteral("标题");
        r.tbid = QStringLiteral("noteid");
        r.reloadTable = view;
        return SaveRequest::Of(r);
    }
    if (typed == stored) return SaveRequest::Nothing();
    SetList set;
    if (typed.title != stored.title) set.text(QStringLiteral("title"), typed.title);
    if (typed.content != stored.content) set.text(QStringLiteral("content"), typed.content);
    if (typed.isPrivate != stored.isPrivate) set.flag(QStringLiteral("flag"), typed.isPrivate);
    set.text(QStringLiteral("updatetime"), c.now);
    set.number(QStringLiteral("updateopid"), op);
    const QString row = QStringLiteral("noteid=") + QString::number(c.recordId);
    UpdateRequest r;
    r.tbname = table;
    r.fldcontent = set.joined();
    r.checkid = row;
    r.checkfld = typed.title != stored.title ? titleTest : QStringLiteral("noteid<0");
    r.condition = row;
    r.reloadTable = view;
    r.sortField = QStringLiteral("noteid");
    return SaveRequest::Of(r);
}

}  // namespace qv
