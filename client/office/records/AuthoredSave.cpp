/*
 * Assembles the field lists, value lists and conditions of an insert or an update as text and
 * wraps them into a SaveRequest. Both kinds stamp the record with the context's time and operator,
 * and both name the view as the table to reload from. The context's saveMode is not read here, so
 * the caller picks the function.
 */
#include "client/office/records/AuthoredSave.h"

namespace qv {

namespace {

QString TitleTest(const QString& title) { return QStringLiteral("title=") + Quoted(title); }

}  // namespace

SaveRequest AuthoredInsert(const AuthoredTable& t, const AuthoredSaveContext& c, const QString& title,
                           const QString& content, const QString& fields, const QString& values) {
    const QString op = QString::number(c.operatorId);
    InsertRequest r;
    r.tbname = t.table;
    r.fldname = QStringLiteral("title,content,opdate,opid,") + fields + QStringLiteral(",updatetime,updateopid");
    // Values pair with fldname by position. The commas around fields and values are fixed, so
    // neither may be empty and both need the same number of entries.
    r.fldcontent = QuotedValues({title, content, c.now}) + u',' + op + u',' + values + u',' + Quoted(c.now) + u',' + op;
    r.condition = TitleTest(title);
    r.repeat = QStringLiteral("标题");
    r.tbid = t.keyField;
    r.reloadTable = t.view;
    return SaveRequest::Of(r);
}

SaveRequest AuthoredUpdate(const AuthoredTable& t, const AuthoredSaveContext& c, SetList set, bool titleChanged,
                           const QString& typedTitle) {
    // The set is a copy, so the stamp fields added here don't reach the caller's list.
    set.text(QStringLiteral("updatetime"), c.now);
    set.number(QStringLiteral("updateopid"), QString::number(c.operatorId));
    const QString row = t.keyField + u'=' + QString::number(c.recordId);
    UpdateRequest r;
    r.tbname = t.table;
    r.fldcontent = set.joined();
    r.checkid = row;
    // With the title unchanged, the test becomes for example "noteid<0", which no record with a
    // non-negative key meets, so the record's own title can't count as a repeat.
    r.checkfld = titleChanged ? TitleTest(typedTitle) : t.keyField + QStringLiteral("<0");
    r.condition = row;
    r.reloadTable = t.view;
    r.sortField = t.keyField;
    return SaveRequest::Of(r);
}

}  // namespace qv
