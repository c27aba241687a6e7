/*
 * Converts between the settings table and the values a dialog holds, in both directions. Reading
 * uses row 0 and falls back to 0 or empty text when a field or the row is absent, so the caller
 * gets defaults instead of an error. The insert's field list and its values match by position
 * alone, while the update pairs names with values itself, so a new field has to go into all three.
 */
#include "client/office/messages/SmsCfgLogic.h"

#include "client/core/text/TextUtils.h"
#include "client/platform/model/MemTableModel.h"
#include "common/MemTable.h"
#include "common/TextForms.h"

namespace qv {

namespace {

// Accepts an integer, floating or text cell. A double loses its fraction, so 2.9 gives 2; text
// that does not parse gives 0, as does NULL.
int NumberAt(const MemTable& t, const char* field) {
    const int f = t.fieldIndex(field);
    if (f < 0 || t.isEmpty()) return 0;
    const Value& v = t.valueAt(0, f);
    if (auto i = std::get_if<int64_t>(&v)) return static_cast<int>(*i);
    if (auto d = std::get_if<double>(&v)) return static_cast<int>(*d);
    if (auto s = std::get_if<std::string>(&v)) return static_cast<int>(ParseInt(*s).value_or(0));
    return 0;
}

QString TextAt(const MemTable& t, const char* field) {
    const int f = t.fieldIndex(field);
    if (f < 0 || t.isEmpty()) return {};
    return ToQString(t.textAt(0, f));
}

QString Quoted(const QString& s) { return u'\'' + QuoteSql(s) + u'\''; }

}  // namespace

SmsCfgValues SmsCfgFromTable(const MemTable& table) {
    SmsCfgValues v;
    if (!table.isOpen() || table.isEmpty()) return v;
    v.sendType = NumberAt(table, "sendtype");
    v.defaultTemplet = NumberAt(table, "defaulttemplet");
    v.webName = TextAt(table, "webname");
    // Field names count from 1 and the array from 0: templets[0] comes from templet1, templets[5]
    // from templet6.
    for (int i = 0; i < 6; ++i) v.templets[static_cast<size_t>(i)] = TextAt(table, ("templet" + std::to_string(i + 1)).c_str());
    return v;
}

int64_t SmsCfgKey(const MemTable& table) {
    if (!table.isOpen() || table.isEmpty()) return 0;
    return NumberAt(table, "smsconfigid");
}

QString SmsCfgFieldList() {
    return QStringLiteral("sendtype,defaulttemplet,webname,webpwd,templet1,templet2,templet3,templet4,templet5,templet6");
}

QString SmsCfgInsertValues(const SmsCfgValues& v) {
    QStringList values{QString::number(v.sendType), QString::number(v.defaultTemplet), Quoted(v.webName),
                       Quoted(v.webPwd)};
    for (const QString& t : v.templets) values << Quoted(t);
    return values.join(u',');
}

QString SmsCfgUpdateSet(const SmsCfgValues& v) {
    QStringList set{QStringLiteral("sendtype=") + QString::number(v.sendType),
                    QStringLiteral("defaulttemplet=") + QString::number(v.defaultTemplet),
                    QStringLiteral("webname=") + Quoted(v.webName), QStringLiteral("webpwd=") + Quoted(v.webPwd)};
    // The number is filled in before the quoted text is appended, so a %1 inside a template is not
    // taken for a placeholder.
    for (size_t i = 0; i < v.templets.size(); ++i)
        set << QStringLiteral("templet%1=").arg(i + 1) + Quoted(v.templets[i]);
    return set.join(u',');
}

}  // namespace qv
