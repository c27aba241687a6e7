/*
 * Creates the save-and-new, save-and-close and cancel buttons and stacks them in a column. The
 * dialog is the buttons' parent, while clicks are left for the caller to connect.
 */
#include "client/basedata/patterns/EditorButtons.h"

#include <QVBoxLayout>

#include "client/platform/widgets/DrawnIcons.h"

namespace qv {

namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text, IconKind icon) {
    auto* b = new QPushButton(DrawnIcon(icon), text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIconSize(QSize(20, 20));
    b->setMinimumSize(112, 34);
    // Enter on a focused button presses it; elsewhere Enter only moves on.
    b->setAutoDefault(true);
    return b;
}

}  // namespace

EditorButtons MakeEditorButtons(QWidget* dialog) {
    EditorButtons b;
    b.BitBtn1 = MakeButton(dialog, "BitBtn1", QStringLiteral("保存新增(&S)"), IconKind::RecordSave);
    b.BitBtn2 = MakeButton(dialog, "BitBtn2", QStringLiteral("保存退出(&A)"), IconKind::RecordSaveClose);
    b.BitBtn3 = MakeButton(dialog, "BitBtn3", QStringLiteral("取消退出(&C)"), IconKind::RecordCancel);
    // Made without a parent, so it has no owner until the dialog adds it to its own layout.
    b.column = new QVBoxLayout;
    b.column->setSpacing(10);
    b.column->addWidget(b.BitBtn1);
    b.column->addWidget(b.BitBtn2);
    b.column->addWidget(b.BitBtn3);
    // Keeps the buttons at the top; anything added to the column later, such as the rings' row of
    // LayOutEditor, lands at the bottom.
    b.column->addStretch(1);
    return b;
}

}  // namespace qv
