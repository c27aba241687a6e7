#pragma once
// How the category tree window is opened: by the ribbon's 收费分类 and
// 业主分类 (the browse right was checked by the command), and in pick mode by
// the windows that set a category on many rows at once. Each caller checks its
// own right first; the window is modal, owned by the caller, and destroyed
// when it closes.
#include <QString>

#include "client/core/trees/TreeLoader.h"

class QWidget;

namespace qv {

// The tree of `table` ("aa_chargeitemtype" / "chargeitemtypeid" or
// "aa_housetype" / "housetypeid") for changing it, captioned "收费分类" or "业主分类".
void OpenCategoryTree(QWidget* owner, const QString& table, const QString& keyField);
// The two ribbon commands.
void OpenChargeTypeTree(QWidget* mainWindow);  // 收费分类
void OpenHouseTypeTree(QWidget* mainWindow);   // 业主分类

// The same window in pick mode: the tree with the root "全部" first, only
// "开始更新", "退出" and the view commands. Returns true when the user chose a
// node (double click or "开始更新"); `picked` then holds its record. The root
// "全部" stands for no category: it comes back as id 0 with empty name,
// level code and code. False (closed, Esc, nothing chosen) leaves `picked` as
// it was.
bool PickCategory(QWidget* owner, const QString& table, const QString& keyField, NODEDATA& picked);

}  // namespace qv
