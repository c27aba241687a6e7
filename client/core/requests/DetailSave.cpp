#include "client/core/requests/DetailSave.h"

#include <optional>

#include "common/MemTable.h"
#include "common/text/SqlQuote.h"
#include "common/TextForms.h"

namespace qv {

thread_local QStringList gDeltaInserts;
thread_local QStringList gDeltaEdits;
thread_local QStringList gDeltaDeletes;
thread_local int gDeltaInsertCount = 0;
thread_local int gDeltaEditCount = 0;
thread_local int gDeltaDeleteCount = 0;
thread_local int gInsertDataNo = 0;
thread_local int gEditDataNo = 0;
thread_local int gDelDataNo = 0;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Integer fields that hold another table's key, where 0 means none and goes as null.
bool InIdSet(const std::string& keyField, const std::string& field) {
    static const std::vector<std::string> kGoods = {"unitid", "brandid", "colorid"};
    static const std::vector<std::string> kLines = {"goodsmodalid",  "pareaid",        "unitid", "storeid",
                                                    "packingtypeid", "deliverytypeid", "c_opid"};
    const std::vector<std::string>* set = nullptr;
    if (EqualsIgnoreCase(keyField, "goodsmaterialsid"))
        set = &kGoods;
    else if (EqualsIgnoreCase(keyField, "saledetailid") || EqualsIgnoreCase(keyField, "purchasedetailid"))
        set = &kLines;
    if (!set) return false;
    for (const auto& f : *set)
        if (EqualsIgnoreCase(f, field)) return true;
    return false;
}

std::string Quoted(const std::string& text) { return "'" + QuoteSql(text) + "'"; }

// The SQL value of one field of a changed row, or nothing when the field is not sent.
std::optional<std::string> FieldValue(const FieldDef& def, const Value& v, const std::string& keyField) {
    if (def.name.find("by_") != std::string::npos) return std::nullopt;  // read from a joined table
    // A blob has no literal form in a fragment; pictures travel by their own requests.
    if (def.type == FieldType::Blob) return std::nullopt;
    if (IsNull(v)) {
        if (def.type == FieldType::TimeStamp) return std::string("null");
        return std::nullopt;
    }
    if (IsTextType(def.type)) return Quoted(MemTable::ValueText(def, v));
    switch (def.type) {
        case FieldType::TimeStamp:
            if (MemTable::ValueText(def, v).empty()) return std::string("null");
            return Quoted(FormatDate(std::get<DateTime>(v)));
        case FieldType::Date: return Quoted(FormatDate(std::get<DateTime>(v)));
        case FieldType::DateTime: return Quoted(FormatDateTime(std::get<DateTime>(v)));
        case FieldType::Time: return Quoted(FormatTime(std::get<DateTime>(v)));
        case FieldType::Boolean: return std::string(std::get<bool>(v) ? "1" : "0");
        default: break;
    }
    if (InIdSet(keyField, def.name)) {
        const bool zero = (std::holds_alternative<int64_t>(v) && std::get<int64_t>(v) == 0) ||
                          (std::holds_alternative<double>(v) && std::get<double>(v) == 0.0);
        if (zero) return std::string("null");
    }
    return MemTable::ValueText(def, v);
}

int64_t KeyValue(const MemTable& table, const MemTable::Row& row, const std::string& keyField) {
    const int k = table.fieldIndex(keyField);
    if (k < 0) throw MemTableError("明细表没有主键字段“" + keyField + "”");
    const Value& v = row.cur[static_cast<size_t>(k)];
    if (auto p = std::get_if<int64_t>(&v)) return *p;
    if (auto p = std::get_if<double>(&v)) return static_cast<int64_t>(*p);
    if (auto p = std::get_if<std::string>(&v)) {
        if (auto i = ParseInt(*p)) return *i;
        throw MemTableError("“" + *p + "”不是有效的整数");
    }
    return 0;  // null key
}

}  // namespace

void ClearDeltaBuffers() {
    gInsertDataNo = 0;
    gEditDataNo = 0;
    gDelDataNo = 0;
    gDeltaInserts.clear();
    gDeltaEdits.clear();
    gDeltaDeletes.clear();
}

void BuildDeltaSql(const MemTable& table, const QString& keyFieldName) {
    gDeltaInserts.clear();
    gDeltaEdits.clear();
    gDeltaDeletes.clear();
    gDeltaInsertCount = 0;
    gDeltaEditCount = 0;
    gDeltaDeleteCount = 0;
    if (!table.hasChanges()) return;
    const std::string key = keyFieldName.toStdString();
    const QString k = keyFieldName;
    MemTable delta;
    table.copyChangeLogTo(delta);
    const auto& defs = delta.fieldDefs();
    for (const auto& row : delta.allRows()) {
        switch (row->state) {
            case RowState::Inserted: {
                std::string names, values;
                for (size_t i = 1; i < defs.size(); ++i) {
                    auto v = FieldValue(defs[i], row->cur[i], key);
                    if (!v) continue;
                    names += defs[i].name + ",";
                    values += *v + ",";
                }
                if (!names.empty()) names.pop_back();
                if (!values.empty()) values.pop_back();
                gDeltaInserts << Q(names) << Q(values) << k + QStringLiteral("=0") << QString() << k;
                ++gDeltaInsertCount;
                break;
            }
            case RowState::Modified: {
                std::string set;
                for (size_t i = 1; i < defs.size(); ++i) {
                    auto v = FieldValue(defs[i], row->cur[i], key);
                    if (!v) continue;
                    set += defs[i].name + "=" + *v + ",";
                }
                if (!set.empty()) set.pop_back();
                const QString cond = k + u'=' + QString::number(KeyValue(delta, *row, key));
                gDeltaEdits << Q(set) << cond << k + QStringLiteral("=0") << cond;
                ++gDeltaEditCount;
                break;
            }
            case RowState::Deleted:
                gDeltaDeletes << k + u'=' + QString::number(KeyValue(delta, *row, key));
                ++gDeltaDeleteCount;
                break;
            case RowState::Unchanged: break;
        }
    }
}

void AddDetailJson(const MemTable& table, Json& request, int n, const QString& detailTable, const QString& keyField) {
    BuildDeltaSql(table, keyField);
    const std::string num = std::to_string(n);
    auto array = [](const QStringList& list, qsizetype from, qsizetype count) {
        Json a = Json::array();
        for (qsizetype i = from; i < from + count; ++i) a.push_back(list[i].toStdString());
        return a;
    };
    request["detailtbname" + num] = detailTable.toStdString();
    request["insertcnt" + num] = std::to_string(gDeltaInsertCount);
    for (int r = 0; r < gDeltaInsertCount; ++r)
        request["insertdata" + std::to_string(gInsertDataNo++)] = array(gDeltaInserts, qsizetype(r) * 5, 5);
    request["editcnt" + num] = std::to_string(gDeltaEditCount);
    for (int r = 0; r < gDeltaEditCount; ++r)
        request["editdata" + std::to_string(gEditDataNo++)] = array(gDeltaEdits, qsizetype(r) * 4, 4);
    request["delcnt" + num] = std::to_string(gDeltaDeleteCount);
    for (int r = 0; r < gDeltaDeleteCount; ++r)
        request["deldata" + std::to_string(gDelDataNo++)] = array(gDeltaDeletes, r, 1);
}

}  // namespace qv
