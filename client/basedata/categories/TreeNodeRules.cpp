/*
 * Turns a table name into its right codes, and the node editor's state into a refusal, a no-op, or
 * the values of an insert or update. The functions keep no state and send nothing; the caller acts
 * on the returned kind. The update branch and the close question compare name and code with the
 * saved values in the same way, so the two tests must stay in step.
 */
#include "client/basedata/categories/TreeNodeRules.h"

#include "client/core/rights/Rights.h"
#include "client/core/text/TextUtils.h"

namespace qv {

TreeRights TreeRightsOf(const QString& table) {
    if (table == QStringLiteral("aa_chargeitemtype"))
        return {QStringLiteral("0100603"), QStringLiteral("0100604"), QStringLiteral("0100605"),
                QStringLiteral("收费分类")};
    return {QStringLiteral("0100903"), QStringLiteral("0100904"), QStringLiteral("0100905"), QStringLiteral("业主分类")};
}

QString TreeRefusalText(const QString& rightCode) {
    return RightRefusalText(rightCode, RefusalMenuPath::StaffDirectory);
}

TreeNodeSave BuildTreeNodeSave(const TreeNodeForm& f) {
    TreeNodeSave s;
    // Tested before the mode, so clearing the name during an edit is refused as well.
    if (f.name.isEmpty()) {
        s.kind = TreeNodeSave::Kind::MissingName;
        return s;
    }
    const QString name = QuoteSql(f.name);
    const QString nameCode = QuoteSql(MakeNameCode(f.name));
    const QString code = QuoteSql(f.code);
    const QString noTest = QString::fromLatin1(kNoCodeTest);
    if (f.openMode != 2) {
        s.kind = TreeNodeSave::Kind::Insert;
        s.insert.tbname = f.table;
        // For name A under parent 5 this gives 'A','…',5 with the mnemonic code in the middle.
        // QuoteSql only doubles inner quotes, so the enclosing ones are added here.
        s.insert.fldcontent = u'\'' + name + QStringLiteral("','") + nameCode + QStringLiteral("',") +
                              QString::number(f.parentId);
        s.insert.condition = QStringLiteral("tablecode='") + (f.code.isEmpty() ? noTest : code) + u'\'';
        s.insert.keyid = f.keyField;
        s.insert.parentid = f.parentId;
        s.insert.tbcode = code;
        return s;
    }
    const bool nameChanged = f.name != f.savedName;
    const bool codeChanged = f.code != f.savedCode;
    if (!nameChanged && !codeChanged) {
        s.kind = TreeNodeSave::Kind::Nothing;
        return s;
    }
    s.kind = TreeNodeSave::Kind::Update;
    s.update.tbname = f.table;
    // This part ends in a comma because the tablecode assignment below always follows it.
    if (nameChanged)
        s.update.fldcontent = QStringLiteral("name='") + name + QStringLiteral("',namecode='") + nameCode +
                              QStringLiteral("',");
    s.update.fldcontent += QStringLiteral("tablecode='") + code + u'\'';
    // An unchanged code would match the node's own row in the duplicate test, so the code that is
    // never found is sent instead.
    s.update.checkfld = u'\'' + (codeChanged ? code : noTest) + u'\'';
    s.update.keyid = f.keyField;
    s.update.tbid = f.nodeId;
    s.update.parentid = f.parentId;
    return s;
}

int TreeEditCountingButton(int openMode) { return openMode == 0 ? 1 : 2; }

bool TreeEditAsksOnClose(const TreeNodeForm& f, bool cancelled, bool countingButtonEnabled) {
    const bool changed = f.name != f.savedName || f.code != f.savedCode;
    return changed && !cancelled && countingButtonEnabled;
}

}  // namespace qv
