/*
 * Holds the notice view's rules as plain functions: an id text is parsed to an int first, and the
 * conditions of both requests are built from that number, never from the text.
 */
#include "client/office/callboard/NoticeViewText.h"

#include <QDateTime>
#include <QRegularExpression>

#include "client/office/records/AuthoredRecords.h"

namespace qv {

std::optional<int> ParseNoticeId(const QString& text) {
    // The pattern limits form and length, toInt the range: 2147483647 passes both, while
    // 9999999999 matches here and is refused below.
    static const QRegularExpression whole(QStringLiteral("^-?[0-9]{1,10}$"));
    if (!whole.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    const int id = text.toInt(&ok);
    if (!ok) return std::nullopt;
    return id;
}

QString NoticeCondition(int id) { return QStringLiteral("callboardid=") + QString::number(id); }

UpdateRequest NoticeCounterRequest(int id) {
    UpdateRequest r;
    r.tbname = QStringLiteral("oa_callboard");
    r.fldcontent = QStringLiteral("viewcnt=viewcnt+1");
    r.checkid = NoticeCondition(id);
    r.checkfld = QStringLiteral("callboardid=0");
    r.condition = NoticeCondition(id);
    r.reloadTable = QStringLiteral("v_oa_callboard");
    r.sortField = QStringLiteral("callboardid");
    return r;
}

QString NoticeInfoLine(const QString& byOp, const QString& opdate, const QString& viewcnt, const QString& content) {
    const QString blanks(6, u' ');
    QString published = opdate;
    // A time that does not parse is shown as stored; one that does loses its seconds, 08:07:09
    // becoming 08:07.
    const QDateTime d = QDateTime::fromString(DateTimeEditorText(opdate), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (d.isValid()) published = d.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // size() counts UTF-16 units, so an emoji outside the basic plane counts as two.
    return QStringLiteral("发布人：") + byOp + blanks + QStringLiteral("发布时间：") + published + blanks +
           QStringLiteral("阅读：") + viewcnt + blanks + QStringLiteral("字符数：") + QString::number(content.size());
}

}  // namespace qv
