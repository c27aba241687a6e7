#pragma once
// The controls the record editors with a top panel, pages and hidden
// drop-downs (owners, staff, charge items) are built of: limited edits,
// labelled cells in a grid of label and control columns, the job rings under
// the buttons, the hidden drop-down panels and the category drop-down.
#include <QGridLayout>
#include <QLabel>
#include <QSize>
#include <QString>
#include <array>
#include <initializer_list>

class QCheckBox;
class QFrame;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace qv {

class ActivityIndicator;
class PopupEdit;
class RecordEditor;
class TreeView;

QLineEdit* LimitedLine(QWidget* parent, int maxLength);
// A job's ring, 24 x 24, hidden.
ActivityIndicator* JobIndicator(QWidget* parent, const char* name);
// A drop-down's panel of the designed size, hidden until a popup edit shows it.
QFrame* HiddenPanel(QWidget* parent, const char* name, QSize size);
// No margins, 6 between columns, 8 between rows.
QGridLayout* FormGrid(QWidget* panel);

// How a required control's caption shows.
enum class RequiredLook {
    LabelSheet,           // the label red by style sheet
    LabelSheetAndText,    // the label red by style sheet, the control's text red
    LabelPaletteAndText,  // the label red by palette, the control's text red
};

// A labelled control: the label "Label_" + name, buddy of the control, right
// aligned in column col * 2; the control spans colSpan label-and-control pairs
// but its own label.
struct FormCells {
    QGridLayout* grid;
    QWidget* parent;
    RequiredLook look = RequiredLook::LabelSheet;
    QLabel* lastLabel = nullptr;

    template <class W>
    W* put(W* w, const char* name, const QString& caption, int row, int col, int colSpan = 1, bool red = false) {
        w->setObjectName(QString::fromLatin1(name));
        lastLabel = new QLabel(caption, parent);
        lastLabel->setObjectName(QStringLiteral("Label_") + QString::fromLatin1(name));
        lastLabel->setBuddy(w);
        if (red) MarkRequired(lastLabel, w);
        grid->addWidget(lastLabel, row, col * 2, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(w, row, col * 2 + 1, 1, colSpan * 2 - 1);
        return w;
    }

private:
    void MarkRequired(QLabel* label, QWidget* control) const;
};

// The editor's two sides: the top panel over the pages on the left, the
// button column with the rings in a row under it on the right.
void LayOutEditor(RecordEditor* editor, QVBoxLayout* buttons, QWidget* top, QWidget* pages,
                  std::initializer_list<ActivityIndicator*> rings);

// The small editors' form: five labelled edits one under the other, then
// 停用标志 "CheckBox1", beside the button column; 347 x 336 fixed; Tab in that order.
// Each edit is stored into the editor's member `edit` points at, the box into *disabled.
struct StackedEdit {
    const char* name;
    QString caption;
    int maxLength;
    QLineEdit** edit;
};
void MakeStackedFields(RecordEditor* editor, QVBoxLayout* buttons, const std::array<StackedEdit, 5>& specs,
                       QCheckBox** disabled);

// The category drop-down "PL_TreeView" (260 x 300) of a popup edit: the tree
// "TreeView1" (double click or Enter picks), 清空数据 and 退出 under it.
struct CategoryDropDown {
    QFrame* panel = nullptr;
    TreeView* tree = nullptr;
    QToolButton* clear = nullptr;
    QToolButton* close = nullptr;
};
CategoryDropDown MakeCategoryDropDown(QWidget* editor, PopupEdit* box);
// The selected node into the box (the root "全部": no category) and the
// drop-down closed; false when no node is selected.
bool PickCategoryNode(TreeView* tree, PopupEdit* box);
// The drop-down closed, the box focused with the caret at the end.
void CloseDropDownToBox(PopupEdit* box);

}  // namespace qv
