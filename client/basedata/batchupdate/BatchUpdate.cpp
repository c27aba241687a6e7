/*
 * Holds the rules of a batch update apart from any window: which entries or lookup table a mode
 * offers, the condition of that lookup, the SET text, and the change made to a local row
 * afterwards. BatchSetText and RefreshUpdatedRow both rely on WritesNull, so the SET text and the
 * list agree on when a value means NULL.
 */
#include "client/basedata/batchupdate/BatchUpdate.h"

#include "common/MemTable.h"

namespace qv {

namespace {

// The flag columns take 0 as a value; an id column of 0 or less means none (NULL).
bool WritesNull(const QString& field, int value) {
    return value < 1 && field != QLatin1String("useflag") && field != QLatin1String("cycleflag");
}

}  // namespace

PatchModeSpec PatchModeOf(int mode, const QStringList& cycleNames) {
    PatchModeSpec s;
    s.known = true;
    // The flag marks what is out of use, so 启用 is 0 and 停用 is 1. Index and value coincide here,
    // and selecting 1 starts on 停用.
    const std::vector<PatchEntry> onOff = {{QStringLiteral("启用"), 0}, {QStringLiteral("停用"), 1}};
    auto lookup = [&](const char* label, const char* table, const char* key, const char* show) {
        s.label = QString::fromUtf8(label);
        // This entry stands alone until the lookup's rows arrive; its value 0 becomes NULL in an
        // id column.
        s.entries = {{QString(), 0}};
        s.table = QString::fromLatin1(table);
        s.keyField = QString::fromLatin1(key);
        s.showField = QString::fromLatin1(show);
    };
    switch (mode) {
        case kPatchCycle:
            s.label = QStringLiteral("更新收费周期为：");
            for (int i = 0; i < cycleNames.size(); ++i) s.entries.push_back({cycleNames.at(i), i});
            // Entry i carries value i. Twelve names start on index 1, the second name; a single
            // name or none falls back to 0.
            s.selected = s.entries.size() > 1 ? 1 : 0;
            break;
        case kPatchChargeFlag:
            s.label = QStringLiteral("更新收费标志为：");
            s.entries = onOff;
            s.selected = 1;
            break;
        case kPatchOwnerFlag:
            s.label = QStringLiteral("更新业主标志为：");
            s.entries = onOff;
            s.selected = 1;
            break;
        case kPatchFormula: lookup("更新收费公式为：", "aa_calcformula", "calcformulaid", "by_calcformula"); break;
        case kPatchStep: lookup("更新阶梯方案为：", "aa_step", "stepid", "by_step"); break;
        case kPatchStatus: lookup("更新物业状态为：", "aa_housestatus", "housestatusid", "by_housestatus"); break;
        case kPatchArea: lookup("更新所属小区为：", "aa_department", "departmentid", "by_department"); break;
        default: s.known = false; break;
    }
    return s;
}

QString PatchLookupCondition(int mode, const QString& ownArea) {
    if (mode == kPatchArea && !ownArea.isEmpty()) return QStringLiteral(" useflag=0 and ") + ownArea;
    return QStringLiteral("useflag=0");
}

// For example, stepid with 0 and operator 5 gives "stepid=null,updatetime='…',updateopid=5", while
// useflag with 0 stays "useflag=0".
QString BatchSetText(const QString& field, int value, const QString& now, int operatorId) {
    const QString assigned = WritesNull(field, value) ? field + QStringLiteral("=null") : field + u'=' + QString::number(value);
    return assigned + QStringLiteral(",updatetime='") + now + QStringLiteral("',updateopid=") + QString::number(operatorId);
}

bool RefreshUpdatedRow(MemTable& t, const QString& keyField, int64_t key, const QString& showField,
                       const QString& text, const QString& field, int value) {
    if (!t.isOpen() || !t.locate({keyField.toStdString()}, {Value{key}})) return false;
    t.edit();
    if (!showField.isEmpty())
        if (auto f = t.findField(showField.toStdString())) f->setString(text.toStdString());
    if (auto f = t.findField(field.toStdString())) {
        // A value of 0 in useflag becomes false in a Boolean column and the number 0 in an integer
        // one.
        if (f->type() == FieldType::Boolean)
            f->setBoolean(value != 0);
        else if (WritesNull(field, value))
            f->setNull();  // an id cleared to none is NULL on the server too
        else
            f->setInteger(value);
    }
    t.post();
    return true;
}

}  // namespace qv
