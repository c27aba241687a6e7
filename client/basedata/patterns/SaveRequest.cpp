/*
 * Sends a record's insert or update and supplies the pieces such requests are made of: the stamp,
 * quoted values and the field=value parts of an update. The Loaded functions go the other way and
 * read the current row of a table as text, flag or key. They share one lookup that turns a closed
 * table, no current row or an unknown field into a plain empty result.
 */
#include "client/basedata/patterns/SaveRequest.h"

#include <QDateTime>

#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "common/MemTable.h"

namespace qv {

SaveStamp CurrentSaveStamp() {
    // The clock is read once, so the date and the time cannot fall on different days around
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return {now.date().toString(QStringLiteral("yyyy-MM-dd")), now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
            gOperatorId};
}

QString SendSaveRequest(const SaveRequest& r, MemTable& dest, HttpClient& http) {
    switch (r.kind) {
        // Nothing is sent and dest stays as it was; the caller gets "no" as the result.
        case SaveRequest::Kind::NothingChanged: return QStringLiteral("no");
        case SaveRequest::Kind::Insert: {
            const InsertRequest& i = r.insert;
            return InsertData(1, dest, http, i.tbname, i.fldname, i.fldcontent, i.condition, i.repeat, i.tbid,
                              i.billflag, i.billid, i.referbillid, i.reloadTable);
        }
        case SaveRequest::Kind::Update: {
            const UpdateRequest& u = r.update;
            return UpdateData(1, dest, http, u.tbname, u.fldcontent, u.checkid, u.checkfld, u.condition,
                              u.reloadTable, u.sortField);
        }
    }
    return QStringLiteral("保存失败！");
}

QString Quoted(const QString& text) { return u'\'' + QuoteSql(text) + u'\''; }

// The texts a and b give 'a','b'. An empty text still takes its place as '', while an empty list
// gives an empty string.
QString QuotedValues(const QStringList& texts) {
    QStringList out;
    out.reserve(texts.size());
    for (const QString& t : texts) out << Quoted(t);
    return out.join(u',');
}

void SetList::text(const QString& field, const QString& value) { parts_ << field + u'=' + Quoted(value); }

// The value goes in without quotes, so it must already be the text of a number: 12 gives field=12.
void SetList::number(const QString& field, const QString& value) { parts_ << field + u'=' + value; }

namespace {

const Value* CurrentValue(const MemTable& t, const char* field) {
    if (!t.isOpen() || t.recNo() < 0) return nullptr;
    const int f = t.fieldIndex(field);
    if (f < 0) return nullptr;
    return &t.valueAt(t.recNo(), f);
}

}  // namespace

QString LoadedText(const MemTable& t, const char* field) {
    if (!CurrentValue(t, field)) return {};
    return QString::fromStdString(t.textAt(t.recNo(), t.fieldIndex(field)));
}

bool LoadedFlag(const MemTable& t, const char* field) {
    const Value* v = CurrentValue(t, field);
    if (!v) return false;
    if (auto* b = std::get_if<bool>(v)) return *b;
    if (auto* i = std::get_if<int64_t>(v)) return *i != 0;
    if (auto* d = std::get_if<double>(v)) return *d != 0;
    // Text is read as a number first: " 1 " is true and "0.0" false. Otherwise only "true", in any
    // case, counts as set.
    if (auto* s = std::get_if<std::string>(v)) {
        const QString q = QString::fromStdString(*s).trimmed();
        bool ok = false;
        const double n = q.toDouble(&ok);
        return ok ? n != 0 : q.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    }
    return false;
}

int LoadedKey(const MemTable& t, const QString& keyField) {
    // Kept in a variable because CurrentValue gets a pointer to its characters.
    const std::string f = keyField.toStdString();
    const Value* v = CurrentValue(t, f.c_str());
    // 0 stands for no key, the value EditId has in add mode. Text that is no whole number gives 0
    // too, and a double loses its fraction.
    if (!v) return 0;
    if (auto* i = std::get_if<int64_t>(v)) return static_cast<int>(*i);
    if (auto* d = std::get_if<double>(v)) return static_cast<int>(*d);
    if (auto* s = std::get_if<std::string>(v)) return QString::fromStdString(*s).trimmed().toInt();
    return 0;
}

QString UpdateLogText(const MemTable& t) {
    return LoadedText(t, "by_updateop") + QStringLiteral("最后更新于") + LoadedText(t, "updatetime");
}

}  // namespace qv
