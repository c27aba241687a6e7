#pragma once
// The rules of the category windows without their widgets: the rights and
// menu caption of each tree, what the node editor sends for what it shows,
// and when closing the editor must ask first.
#include <QString>

#include "client/basedata/categories/TreeRequests.h"

namespace qv {

// The rights of one tree and the caption its windows and refusals name.
struct TreeRights {
    QString add, edit, remove;  // 7-digit codes: columns 03, 04 and 05 of the tree's module
    QString caption;            // "收费分类" or "业主分类"
};
// "aa_chargeitemtype" is the charge tree; every other table counts as the owner tree.
TreeRights TreeRightsOf(const QString& table);
// The refusal of one of those codes, naming "员工目录->员工资料->" + the tree's caption.
QString TreeRefusalText(const QString& rightCode);

// What the node editor shows and was given.
struct TreeNodeForm {
    int openMode = 0;   // 0 beside, 1 below the selected node (both insert), 2 edit
    int parentId = -1;  // parent of the new or edited node
    int nodeId = 0;     // the edited node (mode 2)
    QString table, keyField;
    QString name, code;            // Edit1 and Edit2 as typed (never trimmed)
    QString savedName, savedCode;  // as shown at the start or as last saved
};

struct TreeNodeSave {
    enum class Kind {
        MissingName,  // "名称不能为空！", nothing sent
        Nothing,      // an edit with nothing changed: nothing sent, counts as saved
        Insert,
        Update,
    };
    Kind kind = Kind::Nothing;
    TreeInsert insert;
    TreeUpdate update;
};

// The code the server never finds: an empty code on insert, an unchanged code on update.
inline constexpr const char* kNoCodeTest = "qrv2020";

// Insert: "'name','namecode'," + parent, the duplicate test of the code (or of
// "qrv2020" for none), the code as typed. Update: "name=…,namecode=…," only when
// the name changed, then always "tablecode=…"; the check value is the quoted code
// when the code changed, else "'qrv2020'". Texts are sent with quotes doubled;
// the mnemonic code is MakeNameCode of the name.
TreeNodeSave BuildTreeNodeSave(const TreeNodeForm& form);

// The save button whose right decides whether closing asks: 1 (保存新增) in mode 0,
// 2 (保存退出) in modes 1 and 2.
int TreeEditCountingButton(int openMode);
// Whether closing the editor asks "当前数据已更改，是否保存？": only with a change
// (name or code differs from the saved ones), without 取消退出 and with the
// counting button enabled.
bool TreeEditAsksOnClose(const TreeNodeForm& form, bool cancelled, bool countingButtonEnabled);

}  // namespace qv
