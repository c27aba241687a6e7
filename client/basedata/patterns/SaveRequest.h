#pragma once
// The save request of a record editor as plain data: built on the main thread
// from what the dialog shows and the record as it was loaded, sent by the
// save job. Texts typed by the user enter the SQL fragments only as quoted
// literals with their single quotes doubled.
#include <QString>
#include <QStringList>

namespace qv {

class HttpClient;
class MemTable;

// What every save writes besides the controls.
struct SaveStamp {
    QString today;  // "yyyy-mm-dd": startdate of an insert
    QString now;    // "yyyy-mm-dd hh:mm:ss": updatetime
    int operatorId = 0;
};
// The client's clock and gOperatorId.
SaveStamp CurrentSaveStamp();

struct InsertRequest {
    QString tbname;
    QString fldname;     // column list
    QString fldcontent;  // value list
    QString condition;   // the duplicate test
    QString repeat;      // the caption the server names in its duplicate message
    QString tbid;        // the key field
    int billflag = 0, billid = 0, referbillid = 0;
    QString reloadTable;
};

struct UpdateRequest {
    QString tbname;
    QString fldcontent;  // SET list
    QString checkid;     // the row the duplicate test leaves out
    QString checkfld;    // the duplicate test
    QString condition;
    QString reloadTable;
    QString sortField;
};

struct SaveRequest {
    enum class Kind { NothingChanged, Insert, Update };
    Kind kind = Kind::NothingChanged;
    InsertRequest insert;
    UpdateRequest update;

    static SaveRequest Nothing() { return {}; }
    static SaveRequest Of(InsertRequest r) {
        SaveRequest s;
        s.kind = Kind::Insert;
        s.insert = std::move(r);
        return s;
    }
    static SaveRequest Of(UpdateRequest r) {
        SaveRequest s;
        s.kind = Kind::Update;
        s.update = std::move(r);
        return s;
    }
};

// Job thread: "no" for nothing changed (nothing is sent), else the message of
// InsertData or UpdateData ("" saved); both reload `dest` with the saved row.
QString SendSaveRequest(const SaveRequest& r, MemTable& dest, HttpClient& http);

// 'a','b','c': each text quoted with its single quotes doubled.
QString QuotedValues(const QStringList& texts);
// 'text' with its single quotes doubled.
QString Quoted(const QString& text);

// The SET list of an update, from the changed fields in the order they are added.
class SetList {
public:
    void text(const QString& field, const QString& value);  // field='value'
    void number(const QString& field, const QString& value);  // field=value, a repaired number
    void flag(const QString& field, bool on) { number(field, on ? QStringLiteral("1") : QStringLiteral("0")); }
    bool empty() const { return parts_.isEmpty(); }
    QString joined() const { return parts_.join(u','); }

private:
    QStringList parts_;
};

// The field of the current row of a loaded record as text ("" without a row or
// the field); flags read as booleans (a number other than 0, or "true").
QString LoadedText(const MemTable& t, const char* field);
bool LoadedFlag(const MemTable& t, const char* field);
// The key of the current row, 0 when there is none.
int LoadedKey(const MemTable& t, const QString& keyField);
// Who saved the loaded record last and when: "管理员最后更新于2020-03-19
// 12:36:00" (by_updateop, "最后更新于", updatetime).
QString UpdateLogText(const MemTable& t);

}  // namespace qv
