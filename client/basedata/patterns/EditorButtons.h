#pragma once
// The three buttons of every record editor, "保存新增(&S)", "保存退出(&A)" and
// "取消退出(&C)", top to bottom in a column, for the record editor and for the
// dialogs that keep its buttons without the rest of the pattern.
#include <QPushButton>

class QVBoxLayout;

namespace qv {

struct EditorButtons {
    QPushButton* BitBtn1 = nullptr;  // "保存新增(&S)"
    QPushButton* BitBtn2 = nullptr;  // "保存退出(&A)"
    QPushButton* BitBtn3 = nullptr;  // "取消退出(&C)"
    QVBoxLayout* column = nullptr;   // the three with a stretch below, for the dialog's layout
};

// Enter on a focused button presses it (auto-default); nothing is connected.
EditorButtons MakeEditorButtons(QWidget* dialog);

}  // namespace qv
