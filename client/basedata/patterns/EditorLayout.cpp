/*
 * Builds and arranges the widgets the record editors share, and handles the closing of their
 * category drop-down. The small makers return single controls or grids, FormCells places labelled
 * controls in such a grid, and LayOutEditor or MakeStackedFields finally installs the editor's own
 * layout. The two are alternatives, as a widget takes only one layout. MakeCategoryDropDown ties a
 * hidden tree panel to a popup edit, which PickCategoryNode and CloseDropDownToBox later fill and
 * close.
 */
#include "client/basedata/patterns/EditorLayout.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "client/basedata/patterns/RecordEditor.h"
#include "client/core/trees/TreeLoader.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/TreeView.h"

namespace qv {

QLineEdit* LimitedLine(QWidget* parent, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    return e;
}

ActivityIndicator* JobIndicator(QWidget* parent, const char* name) {
    auto* a = new ActivityIndicator(parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setFixedSize(24, 24);
    a->hide();
    return a;
}

QFrame* HiddenPanel(QWidget* parent, const char* name, QSize size) {
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->resize(size);
    p->hide();
    return p;
}

// Constructed on the panel, the grid becomes the panel's layout at once; AddBasicPage relies on
// this when it fetches the grid back through panel->layout().
QGridLayout* FormGrid(QWidget* panel) {
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(8);
    return g;
}

// The label turns red in every look, by palette for LabelPaletteAndText and by style sheet for the
// other two.
void FormCells::MarkRequired(QLabel* label, QWidget* control) const {
    if (look == RequiredLook::LabelPaletteAndText) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(p);
    } else {
        label->setStyleSheet(QStringLiteral("color: #ff0000;"));
    }
    // LabelSheet colours the caption alone, so the control keeps its normal text colour; the other
    // two looks go on to redden the typed text.
    if (look == RequiredLook::LabelSheet) return;
    QPalette e = control->palette();
    e.setColor(QPalette::Text, Qt::red);
    control->setPalette(e);
}

// The left side has stretch 1 and the button column none, so extra width goes to the fields;
// within the left side extra height goes to the pages. Call it once per editor, after the buttons
// and pages exist.
void LayOutEditor(RecordEditor* editor, QVBoxLayout* buttons, QWidget* top, QWidget* pages,
                  std::initializer_list<ActivityIndicator*> rings) {
    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    left->addWidget(top);
    left->addWidget(pages, 1);
    auto* row = new QHBoxLayout;
    for (ActivityIndicator* r : rings) row->addWidget(r);
    buttons->addLayout(row);
    auto* lay = new QHBoxLayout(editor);
    lay->setContentsMargins(12, 12, 12, 12);
    lay->setSpacing(14);
    lay->addLayout(left, 1);
    lay->addLayout(buttons);
}

// The edits are handed back through the pointers in `specs`, which must therefore point at live
// members of the editor. The tab order at the end reads the same pointers, so it has to follow the
// loop that fills them.
void MakeStackedFields(RecordEditor* editor, QVBoxLayout* buttons, const std::array<StackedEdit, 5>& specs,
                       QCheckBox** disabled) {
    auto* fields = new QVBoxLayout;
    fields->setSpacing(3);
    for (const StackedEdit& spec : specs) {
        auto* label = new QLabel(spec.caption, editor);
        auto* e = new QLineEdit(editor);
        e->setObjectName(QString::fromLatin1(spec.name));
        e->setMaxLength(spec.maxLength);
        label->setBuddy(e);
        fields->addWidget(label);
        fields->addWidget(e);
        fields->addSpacing(4);
        *spec.edit = e;
    }
    auto* box = new QCheckBox(QStringLiteral("停用标志"), editor);
    box->setObjectName(QStringLiteral("CheckBox1"));
    *disabled = box;
    fields->addWidget(box);
    fields->addStretch(1);

    auto* lay = new QHBoxLayout(editor);
    lay->setContentsMargins(14, 12, 14, 12);
    lay->setSpacing(16);
    lay->addLayout(fields, 1);
    lay->addLayout(buttons);
    editor->setFixedSize(347, 336);

    // Links neighbours only: with five edits the pairs are 0-1, 1-2, 2-3 and 3-4, and the line
    // after joins edit 4 to the check box.
    for (size_t i = 0; i + 1 < specs.size(); ++i) QWidget::setTabOrder(*specs[i].edit, *specs[i + 1].edit);
    QWidget::setTabOrder(*specs.back().edit, box);
}

// The tree's picks and the two buttons' clicks are not connected here; that is left to the editor.
CategoryDropDown MakeCategoryDropDown(QWidget* editor, PopupEdit* box) {
    CategoryDropDown d;
    d.panel = HiddenPanel(editor, "PL_TreeView", QSize(260, 300));
    auto* treeLay = new QVBoxLayout(d.panel);
    treeLay->setContentsMargins(2, 2, 2, 2);
    treeLay->setSpacing(2);
    d.tree = new TreeView(d.panel);
    d.tree->setObjectName(QStringLiteral("TreeView1"));
    d.tree->setToolTip(QStringLiteral("双击或回车选择类别......"));
    d.tree->setHeaderHidden(true);
    treeLay->addWidget(d.tree, 1);
    auto* treeBar = new QHBoxLayout;
    d.clear = MakeIconButton(d.panel, "SpBtClear", QStringLiteral("清空数据"), IconKind::Clear);
    d.clear->setToolTip(QStringLiteral("清空已选数据"));
    d.close = MakeIconButton(d.panel, "SpBtClose", QStringLiteral("退出"), IconKind::Close);
    treeBar->addWidget(d.clear);
    treeBar->addStretch(1);
    treeBar->addWidget(d.close);
    treeLay->addLayout(treeBar);
    // Focus given to the panel goes on to the tree, so the arrow keys work there without a click.
    d.panel->setFocusProxy(d.tree);
    box->setPopupControl(d.panel);
    return d;
}

// A node with id 5 puts its name and 5 into the box. A node with id 0, or one without node data,
// empties the box instead, and both cases close the drop-down.
bool PickCategoryNode(TreeView* tree, PopupEdit* box) {
    QTreeWidgetItem* node = tree->selectedNode();
    // Without a selection neither the box nor the open drop-down is touched.
    if (!node) return false;
    const std::optional<NODEDATA> d = NodeData(node);
    if (d && d->id > 0)
        box->setChoice(d->name, d->id);
    else
        box->clearChoice();  // the root "全部": no category
    box->closePopup();
    return true;
}

// The selection is dropped because the next key typed would otherwise replace the whole text. The
// caret is placed last, at the text's length, so typing continues behind the chosen name.
void CloseDropDownToBox(PopupEdit* box) {
    box->closePopup();
    box->setFocus();
    box->deselect();
    box->setCursorPosition(static_cast<int>(box->text().size()));
}

}  // namespace qv
