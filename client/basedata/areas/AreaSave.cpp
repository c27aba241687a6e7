/*
 * Turns the fields of an area form into a save request. An insert carries them all; an update
 * compares the form with the loaded record and carries only the differences, so both forms must
 * describe the same area.
 */
#include "client/basedata/areas/AreaSave.h"

namespace qv {

AreaForm LoadedArea(const MemTable& t) {
    AreaForm a;
    a.name = LoadedText(t, "name");
    a.namecode = LoadedText(t, "namecode");
    a.controller = LoadedText(t, "controller");
    a.billmark = LoadedText(t, "billmark");
    a.remark = LoadedText(t, "remark");
    a.disabled = LoadedFlag(t, "useflag");
    return a;
}

SaveRequest BuildAreaSave(int saveAction, const AreaForm& form, const AreaForm& loaded, int editId) {
    const QString table = QStringLiteral("aa_department");
    const QString nameTest = QStringLiteral("name=") + Quoted(form.name);
    if (saveAction == 0 || saveAction == 1) {
        InsertRequest r;
        r.tbname = table;
        r.fldname = QStringLiteral("name,namecode,controller,billmark,remark,useflag");
        // The values must keep the order of the names in `fldname`; the flag is appended last, as
        // a bare number.
        r.fldcontent = QuotedValues({form.name, form.namecode, form.controller, form.billmark, form.remark}) +
                       (form.disabled ? QStringLiteral(",1") : QStringLiteral(",0"));
        r.condition = nameTest;
        r.repeat = QStringLiteral("名称");
        r.tbid = QStringLiteral("departmentid");
        r.reloadTable = table;
        return SaveRequest::Of(r);
    }
    // Past this point at least one field differs, so the list cannot end up empty. The comparison
    // covers each member of AreaForm by itself, but a new member also needs its own line below and
    // a place in the insert.
    if (form == loaded) return SaveRequest::Nothing();
    SetList set;
    if (form.name != loaded.name) set.text(QStringLiteral("name"), form.name);
    if (form.namecode != loaded.namecode) set.text(QStringLiteral("namecode"), form.namecode);
    if (form.controller != loaded.controller) set.text(QStringLiteral("controller"), form.controller);
    if (form.billmark != loaded.billmark) set.text(QStringLiteral("billmark"), form.billmark);
    if (form.remark != loaded.remark) set.text(QStringLiteral("remark"), form.remark);
    if (form.disabled != loaded.disabled) set.flag(QStringLiteral("useflag"), form.disabled);
    const QString row = QStringLiteral("departmentid=") + QString::number(editId);
    UpdateRequest r;
    r.tbname = table;
    r.fldcontent = set.joined();
    r.checkid = row;
    // The name is tested only when it changed. Otherwise the condition is one no row with a
    // non-negative id meets: changing just the remark of area 7 sends the remark, `departmentid=7`
    // as the row and `departmentid<0` as the test.
    r.checkfld = form.name != loaded.name ? nameTest : QStringLiteral("departmentid<0");
    r.condition = row;
    r.reloadTable = table;
    r.sortField = QStringLiteral("departmentid");
    return SaveRequest::Of(r);
}

}  // namespace qv
