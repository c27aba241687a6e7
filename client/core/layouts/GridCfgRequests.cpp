/*
 * Turns the column settings held in a memory table into request bodies and posts them for the
 * logged-in operator, taken from gOperatorId. A save sends the field names once and each row as
 * one comma-separated text, so names and values must keep the same order; both come from
 * ColCfgFieldNames for that reason. A copy sends only staff ids, and a restore sends a delete
 * condition. The posting functions return a text that the caller checks with IsFailureResult.
 */
#include "client/core/layouts/GridCfgRequests.h"

#include "client/core/session/Globals.h"
#include "common/MemTable.h"
#include "client/platform/model/MemTableModel.h"
#include "common/TextForms.h"
#include "client/core/text/TextUtils.h"

namespace qv {

namespace {

// Doubles inner quotes, which would otherwise end the literal early: O'Neil becomes 'O''Neil'.
QString Quoted(const QString& s) { return u'\'' + QuoteSql(s) + u'\''; }

QString RowText(const MemTable& rows, int row, int staffId, const QString& gridName, const std::vector<int>& fields) {
    // These two values match the "staffid,gridname" that opens "fldname"; changing one without the
    // other shifts every value by a column.
    QStringList parts{QString::number(staffId), Quoted(gridName)};
    for (int f : fields) parts << ColCfgValueText(rows, row, f);
    return parts.join(u',');
}

std::vector<int> SentFields(const MemTable& rows) {
    std::vector<int> out;
    for (const QString& name : ColCfgFieldNames(rows)) out.push_back(rows.fieldIndex(name.toStdString()));
    return out;
}

}  // namespace

QStringList ColCfgFieldNames(const MemTable& rows) {
    QStringList names;
    // Field 0 is skipped by position, whatever its name.
    for (int i = 1; i < rows.fieldCount(); ++i) {
        const QString n = ToQString(rows.fieldDef(i).name);
        // Names are compared in lower case but sent in the spelling of the table.
        const QString l = n.toLower();
        if (l == QLatin1String("recid") || l == QLatin1String("stafflvcfgid") || l == QLatin1String("staffid") ||
            l == QLatin1String("gridname"))
            continue;
        names << n;
    }
    return names;
}

// The order of the checks decides how a null is written: a null text becomes '' and a null flag 0
// before the general null check, which leaves the bare word null for dates and numbers.
QString ColCfgValueText(const MemTable& rows, int row, int field) {
    const FieldDef& def = rows.fieldDef(field);
    const Value& v = rows.valueAt(row, field);
    if (IsTextType(def.type)) return Quoted(IsNull(v) ? QString() : ToQString(MemTable::ValueText(def, v)));
    if (def.type == FieldType::Boolean) {
        const auto* b = std::get_if<bool>(&v);
        return QString::fromLatin1(b && *b ? "1" : "0");
    }
    if (IsNull(v)) return QStringLiteral("null");
    if (IsDateType(def.type)) {
        const DateTime& dt = std::get<DateTime>(v);
        return Quoted(ToQString(def.type == FieldType::Date ? FormatDate(dt) : FormatDateTime(dt)));
    }
    return ToQString(MemTable::ValueText(def, v));
}

RequestBody BuildColCfgRequest(const MemTable& rows, const QString& gridName, int staffId) {
    RequestBody b = RequestBody::Envelope();
    // A closed table counts as no rows, giving "rowcnt" 0 and no "insertdata" members.
    const int count = rows.isOpen() ? rows.recordCount() : 0;
    b.add("gridname", gridName).add("rowcnt", count);
    b.add("fldname", (QStringList{QStringLiteral("staffid"), QStringLiteral("gridname")} + ColCfgFieldNames(rows))
                         .join(u','));
    const std::vector<int> fields = SentFields(rows);
    for (int r = 0; r < count; ++r) {
        const std::string member = "insertdata" + std::to_string(r);
        // Each member is an array holding one string. Staff 7, grid G1 and the values 'Name' and
        // 120 give ["7,'G1','Name',120"].
        b.json()[member] = Json::array({FromQString(RowText(rows, r, staffId, gridName, fields))});
    }
    return b;
}

RequestBody BuildColCopyRequest(const QString& gridName, int sourceStaffId, const QStringList& staffIds) {
    RequestBody b = RequestBody::Envelope();
    b.add("gridname", gridName).add("souid", sourceStaffId).add("rowcnt", static_cast<int>(staffIds.size()));
    // Numbering starts at 0, so three ids give "rowcnt" 3 and the members insertdata0 to
    // insertdata2.
    for (int i = 0; i < staffIds.size(); ++i)
        b.json()["insertdata" + std::to_string(i)] = Json::array({FromQString(staffIds.at(i))});
    return b;
}

QString RestoreCondition(int staffId, const QString& gridName) {
    return QStringLiteral(" staffid=") + QString::number(staffId) + QStringLiteral(" and gridname='") +
           QuoteSql(gridName) + u'\'';
}

QString PostColumnConfig(HttpClient& http, const MemTable& rows, const QString& gridName) {
    const QString failed = QStringLiteral("保存失败！");
    // Without loaded rows a save would only wipe the operator's layout.
    if (!rows.isOpen()) return failed;
    return PostForMessage(http, MethodPath(method::kColCfg), BuildColCfgRequest(rows, gridName, gOperatorId), failed);
}

QString PostColumnCopy(HttpClient& http, const QString& gridName, const QStringList& staffIds) {
    return PostForMessage(http, MethodPath(method::kColCopy), BuildColCopyRequest(gridName, gOperatorId, staffIds),
                          QStringLiteral("复制失败！"));
}

QString PostRestoreDefaults(HttpClient& http, const QString& gridName) {
    // The condition names both the operator and the grid, so his other grids and other operators'
    // rows stay.
    return DeleteData(http, QStringLiteral("aa_stafflvcfg"), RestoreCondition(gOperatorId, gridName));
}

}  // namespace qv
