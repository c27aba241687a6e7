/*
 * Turns rows selected in a source list into composed text messages and then into queue requests.
 * ComposerModeOf gives the field names and template choice for a kind of list, and the other steps
 * read those names rather than testing the mode again. ComposerTargets picks the records and
 * numbers, AddComposerRow stores one filled message per target, and BuildComposerQueueBatches
 * reads the stored rows back, so changes made to the table in between are what gets queued. No
 * state is kept here apart from the tables passed in.
 */
#include "client/office/messages/ComposerLogic.h"

#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/platform/model/MemTableModel.h"
#include "common/MemTable.h"
#include "common/TextForms.h"

namespace qv {

// The values are positional and follow the member order of ComposerMode, so a member added or
// moved there means editing each case. For mode 5 the source table is searched by
// housechargeitemid and its number read from by_phone.
std::optional<ComposerMode> ComposerModeOf(int sendMode) {
    switch (sendMode) {
        case 3:
            return ComposerMode{3,          "saleid",       "phone",   -1,       "dj_smsqty", "dj_smsdate",
                                "by_houseno", "by_housename", "linkman", "billcode", "saleid"};
        case 5:
            return ComposerMode{5,          "housechargeitemid", "by_phone",   3,
                                "sf_smsqty", "sf_smsdate",      "by_houseno", "by_housename",
                                "by_linkman", "by_chargeitemno", "housechargeitemid"};
        case 6:
            return ComposerMode{6,         "houseid", "phone",   4,         "ht_smsqty", "ht_smsdate",
                                "tablecode", "name",    "linkman", "tablecode", "houseid"};
        case 7:
            return ComposerMode{7,         "houseid", "phone",   5,         "sr_smsqty", "sr_smsdate",
                                "tablecode", "name",    "linkman", "tablecode", "houseid"};
        case 8:
            return ComposerMode{8,         "houseid", "phone",   2,         "yz_smsqty", "yz_smsdate",
                                "tablecode", "name",    "linkman", "tablecode", "houseid"};
        default:
            return std::nullopt;
    }
}

QString ComposerTemplate(int sendMode) {
    const auto mode = ComposerModeOf(sendMode);
    if (!mode) return {};
    // Mode 3 has index -1 and so follows gSmsDefaultTemplet, while mode 6 takes template 4
    // whatever the default is.
    return SM_GetSmsTemplate(mode->templateIndex < 0 ? gSmsDefaultTemplet : mode->templateIndex);
}

int64_t SourceKeyAt(const MemTable& source, int row, const char* keyField) {
    const int f = source.fieldIndex(keyField);
    if (f < 0 || row < 0 || row >= source.recordCount()) return 0;
    const Value& v = source.valueAt(row, f);
    // The key may be held as an integer, a double or text, so the types are tried in turn; text
    // that ParseInt cannot read gives 0, like a null.
    if (auto i = std::get_if<int64_t>(&v)) return *i;
    if (auto d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
    if (auto s = std::get_if<std::string>(&v)) return ParseInt(*s).value_or(0);
    return 0;
}

std::vector<ComposerTarget> ComposerTargets(const ComposerMode& mode, const MemTable& source,
                                            const std::vector<int64_t>& selectedKeys) {
    std::vector<ComposerTarget> out;
    if (!source.isOpen()) return out;
    const int keyField = source.fieldIndex(mode.keyField), phoneField = source.fieldIndex(mode.phoneField);
    if (keyField < 0 || phoneField < 0) return out;
    int64_t previous = 0;
    // Keys {7, 7, 9} give 9 at position 2, then 7 at position 1; the 7 at position 0 equals the
    // previous key and is skipped. Only neighbours are compared, so {7, 9, 7} gives three targets
    // if both records have a usable number.
    for (int i = static_cast<int>(selectedKeys.size()) - 1; i >= 0; --i) {
        const int64_t id = selectedKeys[static_cast<size_t>(i)];
        if (id == previous) continue;
        // Remembered before the number is looked up, so a repeated record without a usable number
        // is not searched for again.
        previous = id;
        QString phone;
        for (int r = 0; r < source.recordCount(); ++r) {
            if (SourceKeyAt(source, r, mode.keyField) != id) continue;
            phone = CheckMobileNo(ToQString(source.textAt(r, phoneField)));
            break;
        }
        if (!phone.isEmpty()) out.push_back({i, id, phone});
    }
    return out;
}

// These names must stay in step with the ones AddComposerRow fills and BuildComposerQueueBatches
// reads, because SetText silently skips a field the table lacks.
void DefineComposerFields(MemTable& table) {
    table.clearFields();
    table.addField("smstmpid", FieldType::Int32);
    table.addField("sendqty", FieldType::Int32);
    table.addField("senddate", FieldType::DateTime);
    for (const char* f : {"houseno", "housename", "linkman", "phone"}) table.addField(f, FieldType::WideString, 100);
    table.addField("sendcontent", FieldType::WideMemo);
    table.addField("referbillcode", FieldType::WideString, 100);
    table.addField("referbillid", FieldType::Int32);
}

namespace {

// Sets a field by name when the table has it; a text the field cannot take leaves it empty.
void SetText(MemTable& t, const char* name, const QString& text) {
    if (t.fieldIndex(name) < 0) return;
    try {
        t.field(name).setString(FromQString(text));
    } catch (...) {
        t.field(name).setNull();
    }
}

}  // namespace

void AddComposerRow(MemTable& table, const ComposerMode& mode, int position, const QString& phone,
                    const QString& text, const SmsRecordRow& record) {
    if (!table.isOpen()) table.open();
    const auto of = [&record](const char* field) { return record.value(QString::fromLatin1(field)); };
    table.append();
    // The row number is the position in the selection, so it can have gaps where a record was
    // skipped.
    SetText(table, "smstmpid", QString::number(position));
    SetText(table, "sendqty", of(mode.sendqty));
    SetText(table, "senddate", of(mode.senddate));
    SetText(table, "houseno", of(mode.houseno));
    SetText(table, "housename", of(mode.housename));
    SetText(table, "linkman", of(mode.linkman));
    SetText(table, "phone", phone);
    SetText(table, "sendcontent", text);
    SetText(table, "referbillcode", of(mode.referbillcode));
    SetText(table, "referbillid", of(mode.referbillid));
    table.post();
}

std::vector<SmsBatch> BuildComposerQueueBatches(const MemTable& table, int sendMode, int accountId, int operatorId,
                                                const SmsBatchLimits& limits) {
    std::vector<Json> messages;
    if (table.isOpen()) {
        const int phone = table.fieldIndex("phone"), linkman = table.fieldIndex("linkman"),
                  content = table.fieldIndex("sendcontent");
        // A missing field gives an empty text, which keeps the four elements of a message in their
        // places.
        const auto text = [&table](int row, int f) { return f < 0 ? std::string() : table.textAt(row, f); };
        for (int r = 0; r < table.recordCount(); ++r)
            messages.push_back(
                Json::array({SourceKeyAt(table, r, "referbillid"), text(r, phone), text(r, linkman), text(r, content)}));
    }
    return SmsQueueBatches(messages, sendMode, accountId, operatorId, limits);
}

}  // namespace qv
