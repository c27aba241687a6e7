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
    const QString table = QStringLiteral("oa_callboard");
    const QString view = QStringLiteral("v_oa_callboard");
    const QString op = QString::number(c.operatorId);
    const QString titleTest = QStringLiteral("title=") + Quoted(typed.title);
    if (c.saveMode == 0 || c.saveMode == 1) {
        InsertRequest r;
        r.tbname = table;
        r.fldname = QStringLiteral("title,content,opdate,opid,startdate,enddate,updatetime,updateopid");
        r.fldcontent = QuotedValues({typed.title, typed.content, c.now}) + u',' + op + u',' +
                       QuotedValues({typed.start, typed.end, c.now}) + u',' + op;
        r.condition = titleTest;
        r.repeat = QStringLiteral("标题");
        r.tbid = QStringLiteral("callboardid");
        r.reloadTable = view;
        return SaveRequest::Of(r);
    }
    if (typed == stored) return SaveRequest::Nothing();
    SetList set;
    if (typed.title != stored.title) set.text(QStringLiteral("title"), typed.title);
    if (typed.start != stored.start) set.text(QStringLiteral("startdate"), typed.start);
    if (typed.end != stored.end) set.text(QStringLiteral("enddate"), typed.end);
    if (typed.content != stored.content) set.text(QStringLiteral("content"), typed.content);
    set.text(QStringLiteral("updatetime"), c.now);
    set.number(QStringLiteral("updateopid"), op);
    const QString row = QStringLiteral("callboardid=") + QString::number(c.recordId);
    UpdateRequest r;
    r.tbname = table;
    r.fldcontent = set.joined();
    r.checkid = row;
    r.checkfld = typed.title != stored.title ? titleTest : QStringLiteral("callboardid<0");
    r.condition = row;
    r.reloadTable = view;
    r.sortField = QStringLiteral("callboardid");
    return SaveRequest::Of(r);
}

}  // namespace qv
