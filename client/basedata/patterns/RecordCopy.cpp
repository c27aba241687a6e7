/*
 * Carries a saved record over into a list's table field by field, and supplies a name code when
 * the code was left empty.
 */
#include "client/basedata/patterns/RecordCopy.h"

#include "client/core/text/TextUtils.h"
#include "common/MemTable.h"

namespace qv {

bool CopyRecordInto(const MemTable& saved, MemTable& list, bool append, const QStringList& skip) {
    if (!saved.isOpen() || saved.recNo() < 0) return false;
    if (!list.isOpen()) {
        // The structure is copied only into a table without fields, so a list that has its own
        // columns keeps them.
        if (list.fieldCount() == 0) list.copyStructureFrom(saved);
        list.open();
    }
    if (!append && list.recNo() < 0) append = true;  // nothing to rewrite: the record is new to the list
    try {
        if (append)
            list.append();
        else
            list.edit();
        for (int f = 0; f < list.fieldCount(); ++f) {
            const std::string& name = list.fieldDef(f).name;
            if (skip.contains(QString::fromStdString(name), Qt::CaseInsensitive)) continue;
            // Fields are matched by name, not position; one that the saved record lacks is not
            // touched.
            const int from = saved.fieldIndex(name);
            if (from < 0) continue;
            try {
                list.field(f).setValue(saved.valueAt(saved.recNo(), from));
            } catch (const MemTableError&) {
                // A value the list's field cannot hold leaves that field as it was.
            }
        }
        list.post();
        return true;
    } catch (...) {
        // Drops the half-written record; a failing cancel must not hide the false result.
        try {
            list.cancel();
        } catch (...) {
        }
        return false;
    }
}

// A code already entered wins over one made from the name.
QString NameCodeOnLeave(const QString& name, const QString& code) {
    if (!code.isEmpty() || name.isEmpty()) return code;
    return MakeNameCode(name);
}

}  // namespace qv
