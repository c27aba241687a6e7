/*
 * Carries a charge item between a table row, the editor's form and the save request. A form starts
 * from NewChargeItemForm or LoadedChargeItem; CheckChargeItem then tests it and hands back
 * repaired numbers, and BuildChargeItemSave writes an insert with the filled fields or an update
 * with the changed ones. The loaded form serves as the baseline of that update, so it has to stay
 * as it was read.
 */
#include "client/charging/items/ChargeItemRecord.h"

#include <QStringList>

#include "client/core/text/TextUtils.h"
#include "common/MemTable.h"

namespace qv {

namespace {

int LoadedInt(const MemTable& t, const char* field) { return LoadedKey(t, QString::fromLatin1(field)); }

// Field and value lists of an insert, each entry with its comma; the last
// comma of each is cut when they are joined.
struct Lists {
    QString fields, values;
    void add(const char* field, const QString& value) {
        fields += QString::fromLatin1(field) + u',';
        values += value + u',';
    }
    // Without the cut the joined lists would end in a comma: "name,price," becomes "name,price".
    // An empty list stays empty.
    static QString cut(const QString& s) { return s.endsWith(u',') ? s.left(s.size() - 1) : s; }
};

// An id of 0 stands for nothing chosen, so clearing a category, formula or step in an update
// writes NULL and not the number 0.
QString IdOrNull(int id) { return id != 0 ? QString::number(id) : QStringLiteral("NULL"); }

}  // namespace

// Only the category is preset; the other fields keep the defaults of ChargeItemForm.
ChargeItemForm NewChargeItemForm(int presetTypeId, const QString& presetTypeName) {
    ChargeItemForm f;
    f.typeId = presetTypeId;
    f.typeName = presetTypeName;
    return f;
}

// Price and rates are kept as text, just as they were loaded, because BuildChargeItemSave finds
// changes by comparing texts.
ChargeItemForm LoadedChargeItem(const MemTable& t) {
    ChargeItemForm f;
    f.name = LoadedText(t, "name");
    f.namecode = LoadedText(t, "namecode");
    f.tablecode = LoadedText(t, "tablecode");
    f.price = LoadedText(t, "price");
    f.typeId = LoadedInt(t, "chargeitemtypeid");
    f.typeName = LoadedText(t, "by_chargeitemtype");
    f.chargeflag = LoadedInt(t, "chargeflag");
    f.cycleflag = LoadedInt(t, "cycleflag");
    f.formulaId = LoadedInt(t, "calcformulaid");
    f.formulaText = LoadedText(t, "by_calcformula");
    f.stepId = LoadedInt(t, "stepid");
    f.stepName = LoadedText(t, "by_step");
    f.gtflag = LoadedInt(t, "gtflag");
    f.gtrate = LoadedText(t, "gtrate");
    f.dfrate = LoadedText(t, "dfrate");
    f.remark = LoadedText(t, "remark");
    f.disabled = LoadedFlag(t, "useflag");
    return f;
}

// The result is always a number's text, fit to stand unquoted in the SQL. " 12.5 " gives "12.5"
// and "abc" gives "0"; "-5" gives "0" unless negative prices are allowed.
QString RepairedPrice(const QString& text, bool allowNegative) {
    const std::optional<double> v = ParsePlainNumber(text);
    if (!v || (*v < 0 && !allowNegative)) return QStringLiteral("0");
    return text.trimmed();
}

// Falls back to 1 where a price falls back to 0. The sign is not looked at here.
QString RepairedRate(const QString& text) { return IsPlainNumber(text) ? text.trimmed() : QStringLiteral("1"); }

// Stops at the first missing field, and then repaired is not set and no numbers are filled in. The
// form itself is not changed: the caller has to copy price, gtrate and dfrate from the result into
// it before building the save.
ChargeItemCheck CheckChargeItem(bool updating, const ChargeItemForm& form, bool allowNegative) {
    ChargeItemCheck c;
    if (form.name.trimmed().isEmpty()) {
        c.stop = ChargeItemCheck::Stop::Name;
        c.message = QStringLiteral("收费名称不能为空！");
        return c;
    }
    // The code is required only for an update; an insert may leave it empty and have the server
    // number it.
    if (updating && form.tablecode.trimmed().isEmpty()) {
        c.stop = ChargeItemCheck::Stop::Code;
        c.message = QStringLiteral("收费编号不能为空！");
        return c;
    }
    c.repaired = true;
    c.price = RepairedPrice(form.price, allowNegative);
    c.gtrate = RepairedRate(form.gtrate);
    c.dfrate = RepairedRate(form.dfrate);
    return c;
}

// Actions 0 and 1 insert, any other action updates the row editId. The price and the two rates go
// into the statement without quotes, so they must be the repaired texts: an empty price in an
// insert would leave a gap between two commas.
SaveRequest BuildChargeItemSave(int saveAction, const ChargeItemForm& f, const ChargeItemForm& loaded, int editId,
                                const ChargeItemStamp& stamp) {
    const QString table = QString::fromLatin1(chargeitem::kTable);
    const QString codeTest = QStringLiteral("tablecode=") + Quoted(f.tablecode);
    if (saveAction == 0 || saveAction == 1) {
        Lists l;
        if (!f.name.isEmpty()) l.add("name", Quoted(f.name));
        if (!f.namecode.isEmpty()) l.add("namecode", Quoted(f.namecode));
        l.add("price", f.price);
        // Category, formula and step are left out of an insert when their id is 0, whereas an
        // update has to write NULL to remove an earlier value.
        if (f.typeId != 0) l.add("chargeitemtypeid", QString::number(f.typeId));
        l.add("chargeflag", QString::number(f.chargeflag));
        l.add("cycleflag", QString::number(f.cycleflag));
        if (f.formulaId != 0) l.add("calcformulaid", QString::number(f.formulaId));
        if (f.stepId != 0) l.add("stepid", QString::number(f.stepId));
        l.add("gtflag", QString::number(f.gtflag));
        l.add("gtrate", f.gtrate);
        l.add("dfrate", f.dfrate);
        if (!f.remark.isEmpty()) l.add("remark", Quoted(f.remark));
        // The flag is stored the other way round from its name: 1 means the item is disabled,
        // matching how LoadedChargeItem reads it.
        l.add("useflag", f.disabled ? QStringLiteral("1") : QStringLiteral("0"));
        l.fields += QStringLiteral("startdate,updatetime,updateopid,");
        l.values += u'\'' + stamp.today + QStringLiteral("','") + stamp.now + QStringLiteral("',") +
                    QString::number(stamp.operatorId) + u',';
        // The code goes last: without a value the server numbers it.
        l.fields += QStringLiteral("tablecode,");
        // With no code the field list is one entry longer than the value list, and billflag 1
        // below goes with exactly that case. Any field added after tablecode would break this
        // pairing.
        if (!f.tablecode.isEmpty()) l.values += Quoted(f.tablecode) + u',';
        InsertRequest r;
        r.tbname = table;
        r.fldname = Lists::cut(l.fields);
        r.fldcontent = Lists::cut(l.values);
        r.condition = codeTest;
        r.repeat = QStringLiteral("收费编号");
        r.tbid = QString::fromLatin1(chargeitem::kKey);
        r.billflag = f.tablecode.isEmpty() ? 1 : 0;
        r.billid = 1;
        r.referbillid = 0;
        r.reloadTable = QString::fromLatin1(chargeitem::kReloadView);
        return SaveRequest::Of(r);
    }
    // Each field is compared with its loaded value, and only differences are written. Numbers kept
    // as text are compared as text, so a price loaded as "5.00" and now "5" counts as changed.
    SetList set;
    if (f.name != loaded.name) set.text(QStringLiteral("name"), f.name);
    if (f.namecode != loaded.namecode) set.text(QStringLiteral("namecode"), f.namecode);
    const bool codeChanged = f.tablecode != loaded.tablecode;
    if (codeChanged) set.text(QStringLiteral("tablecode"), f.tablecode);
    if (f.price != loaded.price) set.number(QStringLiteral("price"), f.price);
    if (f.typeId != loaded.typeId) set.number(QStringLiteral("chargeitemtypeid"), IdOrNull(f.typeId));
    if (f.chargeflag != loaded.chargeflag) set.number(QStringLiteral("chargeflag"), QString::number(f.chargeflag));
    if (f.cycleflag != loaded.cycleflag) set.number(QStringLiteral("cycleflag"), QString::number(f.cycleflag));
    if (f.formulaId != loaded.formulaId) set.number(QStringLiteral("calcformulaid"), IdOrNull(f.formulaId));
    if (f.stepId != loaded.stepId) set.number(QStringLiteral("stepid"), IdOrNull(f.stepId));
    if (f.gtflag != loaded.gtflag) set.number(QStringLiteral("gtflag"), QString::number(f.gtflag));
    if (f.gtrate != loaded.gtrate) set.number(QStringLiteral("gtrate"), f.gtrate);
    if (f.dfrate != loaded.dfrate) set.number(QStringLiteral("dfrate"), f.dfrate);
    if (f.remark != loaded.remark) set.text(QStringLiteral("remark"), f.remark);
    if (f.disabled != loaded.disabled) set.flag(QStringLiteral("useflag"), f.disabled);
    // The time and the operator are written even if no field differs, so the list is never empty.
    set.text(QStringLiteral("updatetime"), stamp.now);
    set.number(QStringLiteral("updateopid"), QString::number(stamp.operatorId));
    const QString row = QString::fromLatin1(chargeitem::kKey) + u'=' + QString::number(editId);
    UpdateRequest r;
    r.tbname = table;
    r.fldcontent = set.joined();
    r.checkid = row;
    // The code is tested against other rows only when it was changed. Otherwise the row itself
    // already holds that code and would match the test, so a condition on a key below 0 is sent in
    // its place.
    r.checkfld = codeChanged ? codeTest : QString::fromLatin1(chargeitem::kKey) + QStringLiteral("<0");
    r.condition = row;
    r.reloadTable = QString::fromLatin1(chargeitem::kReloadView);
    r.sortField = QString::fromLatin1(chargeitem::kKey);
    return SaveRequest::Of(r);
}

}  // namespace qv
