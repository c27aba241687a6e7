/*
 * Turns loosely typed table values and date texts into forms that can be compared, and builds the
 * short texts shown around a record. Both author checks read opid through AsKey, so an id stored
 * as integer, double or text compares alike. They differ when there is no answer: the check on the
 * current row says no, while the lookup by key returns nothing and leaves the decision to its
 * caller. No function here keeps state between calls.
 */
#include "client/office/records/AuthoredRecords.h"

#include <QDateTime>

#include "common/MemTable.h"

namespace qv {

namespace {

const QString kEditorFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A double loses its fraction, and a text must be a whole number once trimmed: " 42 " gives 42,
// "42a" gives nothing. Null and other types give nothing too.
std::optional<int64_t> AsKey(const Value& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    if (auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
    if (auto* s = std::get_if<std::string>(&v)) {
        bool ok = false;
        const qlonglong n = QString::fromStdString(*s).trimmed().toLongLong(&ok);
        if (ok) return n;
    }
    return std::nullopt;
}

}  // namespace

QString NotAuthorEditText(const QString& noun) {
    return u'该' + noun + QStringLiteral("信息不是由您所新增，不能修改！");
}

QString NotAuthorDeleteText(const QString& noun) {
    return u'该' + noun + QStringLiteral("信息不是由您所新增，不能删除！");
}

bool IsAuthorOfCurrentRow(const MemTable& t, int operatorId) {
    if (!t.isOpen() || t.recNo() < 0) return false;
    const int f = t.fieldIndex("opid");
    if (f < 0) return false;
    const std::optional<int64_t> author = AsKey(t.valueAt(t.recNo(), f));
    return author && *author == operatorId;
}

std::optional<int64_t> AuthorOfKey(const MemTable& t, const QString& keyField, int64_t key) {
    if (!t.isOpen()) return std::nullopt;
    const int k = t.fieldIndex(keyField.toStdString());
    const int op = t.fieldIndex("opid");
    if (k < 0 || op < 0) return std::nullopt;
    for (int r = 0; r < t.recordCount(); ++r) {
        const std::optional<int64_t> rowKey = AsKey(t.valueAt(r, k));
        // A row that is found but has no readable opid yields 0, not nothing, so the list's delete
        // check still refuses it to an operator whose id is not 0.
        if (rowKey && *rowKey == key) return AsKey(t.valueAt(r, op)).value_or(0);
    }
    return std::nullopt;
}

QString CharCountText(const QString& content) {
    // Counts UTF-16 units, so an emoji outside the basic plane counts as two.
    return QStringLiteral("字符数：") + QString::number(content.size());
}

QString UpdateLogText(const QString& byUpdateOp, const QString& updateTime) {
    return byUpdateOp + QStringLiteral("最后更新于") + updateTime;
}

QString DateTimeEditorText(const QString& text) {
    if (text.isEmpty()) return text;
    // A format must match the whole text: "2021-06-01 08:30" fails the first two and fits the
    // third, giving "2021-06-01 08:30:00". Milliseconds are dropped.
    for (const QString& f : {kEditorFormat, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"), QStringLiteral("yyyy-MM-dd HH:mm"),
                             QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyy-MM-dd")}) {
        const QDateTime d = QDateTime::fromString(text, f);
        if (d.isValid()) return d.toString(kEditorFormat);
    }
    return text;
}

QString ClientNowText() { return QDateTime::currentDateTime().toString(kEditorFormat); }

QString EditorLineBreaks(const QString& text) {
    QString out = text;
    // The pair goes first; replacing the lone "\r" before it would turn one break into two.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

}  // namespace qv
