/*
 * Holds the rules for tiers apart from the windows: number repair, the range check, the save
 * request and the conditions for reading. The editor repairs its texts first, then compares them
 * and builds the request from them; the list uses the last two functions for its filter and its
 * tree. Nothing here touches a widget or keeps state.
 */
#include "client/charging/steps/StepItemRules.h"

#include "client/core/text/TextUtils.h"
#include "common/MemTable.h"

namespace qv {

// "-3" and "abc" both give "0". A valid number keeps the spelling that was typed, only trimmed.
QString RepairTierNumber(const QString& text) {
    const std::optional<double> v = ParsePlainNumber(text);
    if (!v || *v < 0) return QStringLiteral("0");
    return text.trimmed();
}

// A text that is no number counts as 0. Start 100 with end 0 is therefore above the end, while 50
// and 50 is not.
bool StartAboveEnd(const QString& start, const QString& end) {
    return ParsePlainNumber(start).value_or(0) > ParsePlainNumber(end).value_or(0);
}

StepItemForm LoadedStepItem(const MemTable& t) {
    // Without a current record the default form is returned, the same blanks that a new tier
    // starts from.
    if (!t.isOpen() || t.recNo() < 0) return {};
    StepItemForm f;
    f.startqty = LoadedText(t, "startqty");
    f.endqty = LoadedText(t, "endqty");
    f.price = LoadedText(t, "price");
    f.remark = LoadedText(t, "remark");
    f.disabled = LoadedFlag(t, "useflag");
    return f;
}

SaveRequest BuildStepItemSave(int saveAction, int stepId, const StepItemForm& form, const StepItemForm& loaded,
                              int editId) {
    const QString table = QStringLiteral("aa_stepitem");
    // Tiers may share any value: the duplicate test matches no row.
    const QString noDuplicateTest = QStringLiteral("stepitemid<0");
    if (saveAction == 0 || saveAction == 1) {
        InsertRequest r;
        r.tbname = table;
        r.fldname = QStringLiteral("stepid,startqty,endqty,price,remark,useflag");
        // The values follow the order of fldname. Scheme 3 with start 0, end 100 and price 2.5,
        // not disabled, gives "3,0,100,2.5,", then the quoted remark, then ",0".
        r.fldcontent = QString::number(stepId) + u',' + form.startqty + u',' + form.endqty + u',' + form.price + u',' +
                       Quoted(form.remark) + (form.disabled ? QStringLiteral(",1") : QStringLiteral(",0"));
        r.condition = noDuplicateTest;
        r.repeat = QStringLiteral("名称");
        r.tbid = QStringLiteral("stepitemid");
        r.reloadTable = table;
        return SaveRequest::Of(r);
    }
    if (form == loaded) return SaveRequest::Nothing();
    SetList set;
    // Fields are compared as text, so "1.0" against a loaded "1" counts as a change. Unchanged
    // columns stay out of the update.
    if (form.startqty != loaded.startqty) set.number(QStringLiteral("startqty"), form.startqty);
    if (form.endqty != loaded.endqty) set.number(QStringLiteral("endqty"), form.endqty);
    if (form.price != loaded.price) set.number(QStringLiteral("price"), form.price);
    if (form.remark != loaded.remark) set.text(QStringLiteral("remark"), form.remark);
    if (form.disabled != loaded.disabled) set.flag(QStringLiteral("useflag"), form.disabled);
    const QString row = QStringLiteral("stepitemid=") + QString::number(editId);
    UpdateRequest r;
    r.tbname = table;
    r.fldcontent = set.joined();
    r.checkid = row;
    r.checkfld = noDuplicateTest;
    r.condition = row;
    r.reloadTable = table;
    r.sortField = QStringLiteral("stepitemid");
    return SaveRequest::Of(r);
}

QString StepItemCondition(const QString& query, StatusFilter status, std::optional<int> stepId) {
    ListFilters f;
    f.query = query;
    f.status = status;
    // Every node is a scheme: no root; nothing selected reads no tier at all.
    f.treeClause = QStringLiteral(" and a.stepid=") + QString::number(stepId.value_or(0));
    return ComposeListCondition(f);
}

std::vector<MyRec> StepNodes(const MemTable& steps) {
    std::vector<MyRec> out;
    if (!steps.isOpen()) return out;
    const int id = steps.fieldIndex("stepid"), name = steps.fieldIndex("name");
    // If either column is absent the result is empty, just as for a closed table. The nodes keep
    // the order of the records.
    if (id < 0 || name < 0) return out;
    for (int r = 0; r < steps.recordCount(); ++r)
        out.push_back({QString::fromStdString(steps.textAt(r, id)).toInt(), QString::fromStdString(steps.textAt(r, name))});
    return out;
}

}  // namespace qv
