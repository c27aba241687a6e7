/*
 * Builds the request that saves one dictionary entry. The values read into the form are kept as
 * the loaded state, and BuildBaseItemSave takes the whole form for an insert or only its
 * differences from that state for an update. The kind supplies the table, the key and, for the two
 * kinds in aa_remark, the type test that keeps them apart.
 */
#include "client/basedata/dictionaries/BaseItemSave.h"

#include "client/basedata/dictionaries/DictionaryKinds.h"

namespace qv {

namespace {

// " and typeflag=0" for the remarks, " and typeflag=1" for the notes, else "".
QString TypeTest(const QString& kindName) {
    if (kindName == QStringLiteral("收据备注")) return QStringLiteral(" and typeflag=0");
    if (kindName == QStringLiteral("收据说明")) return QStringLiteral(" and typeflag=1");
    return {};
}

QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

BaseItemForm LoadedBaseItem(const MemTable& t) {
    return {LoadedText(t, "name"), LoadedText(t, "namecode"), LoadedFlag(t, "defaultflag"), LoadedFlag(t, "useflag")};
}

SaveRequest BuildBaseItemSave(const BaseItemTarget& kind, int saveAction, const BaseItemForm& form,
                              const BaseItemForm& loaded, int editId) {
    const QString typeTest = TypeTest(kind.kindName);
    if (saveAction == 0 || saveAction == 1) {
        InsertRequest r;
        r.tbname = kind.tableName;
        const bool typed = !typeTest.isEmpty();
        r.fldname = kind.nameField +
                    (typed ? QStringLiteral(",namecode,typeflag,defaultflag,useflag") : QStringLiteral(",namecode,defaultflag,useflag"));
        // The values must follow the order of fldname: for a receipt note the quoted name and
        // code, then 1 for typeflag, then the two flags.
        r.fldcontent = QuotedValues({form.name, form.namecode}) + u',';
        if (typed) r.fldcontent += (kind.kindName == QStringLiteral("收据说明") ? QStringLiteral("1,") : QStringLiteral("0,"));
        r.fldcontent += Flag(form.isDefault) + u',' + Flag(form.disabled);
        // The type is part of the duplicate test, so a remark and a note in aa_remark may have the
        // same name.
        r.condition = kind.nameField + u'=' + Quoted(form.name) + typeTest;
        r.repeat = kind.fieldCaption;
        r.tbid = kind.keyField;
        r.reloadTable = kind.tableName;
        return SaveRequest::Of(r);
    }
    if (form == loaded) return SaveRequest::Nothing();
    SetList set;
    const bool nameChanged = form.name != loaded.name;
    if (nameChanged) set.text(QStringLiteral("name"), form.name);
    if (form.namecode != loaded.namecode) set.text(QStringLiteral("namecode"), form.namecode);
    if (form.isDefault != loaded.isDefault) set.flag(QStringLiteral("defaultflag"), form.isDefault);
    if (form.disabled != loaded.disabled) set.flag(QStringLiteral("useflag"), form.disabled);
    const QString row = kind.keyField + u'=' + QString::number(editId);
    UpdateRequest r;
    r.tbname = kind.tableName;
    r.fldcontent = set.joined();
    r.checkid = row;
    // An unchanged name needs no duplicate test, so a condition on a negative key, such as
    // stepid<0, takes its place.
    r.checkfld = nameChanged ? QStringLiteral("name=") + Quoted(form.name) + typeTest : kind.keyField + QStringLiteral("<0");
    r.condition = row;
    r.reloadTable = kind.tableName;
    r.sortField = kind.keyField;
    return SaveRequest::Of(r);
}

}  // namespace qv
