/*
 * Builds the top panel and the first page of the larger record editors out of the grid and cell
 * helpers of EditorLayout. The page takes two steps: MakeBasicPage creates it and returns its
 * grid, the editor fills that grid, and AddBasicPage then sets the stretches and inserts the tab.
 */
#include "client/basedata/patterns/EditorPages.h"

#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv {

// The panel and the four edits come back through the reference parameters. Pair 0 of a row
// occupies grid columns 0 and 1, pair 1 columns 2 and 3, which is why the stretches below go to
// columns 1 and 3.
void MakeTopEdits(QWidget* editor, RequiredLook look, const TopCaptions& captions, QWidget*& panel,
                  QLineEdit*& name, QLineEdit*& namecode, QLineEdit*& code, QLineEdit*& fourth) {
    panel = new QWidget(editor);
    panel->setObjectName(QStringLiteral("GridPanel1"));
    QGridLayout* top = FormGrid(panel);
    FormCells t{top, panel, look};
    name = t.put(LimitedLine(panel, 200), "Edit1", captions.name, 0, 0, 1, true);
    namecode = t.put(LimitedLine(panel, 200), "Edit2", QStringLiteral("助记码："), 0, 1);
    code = t.put(LimitedLine(panel, 50), "Edit3", captions.codeWord + QStringLiteral("："), 1, 0, 1, true);
    code->setPlaceholderText(captions.codeWord + QStringLiteral("为空，保存新增时系统自动编号"));
    fourth = t.put(LimitedLine(panel, 100), captions.fourthName, captions.fourth, 1, 1, 1, captions.fourthRed);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);
}

QGridLayout* MakeBasicPage(QWidget* editor, QTabWidget*& pages, QWidget*& panel) {
    pages = new QTabWidget(editor);
    pages->setObjectName(QStringLiteral("PageControl1"));
    // Has no parent until AddBasicPage hands it to the tab widget, so that call must follow.
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("TabSheet1"));
    auto* lay = new QVBoxLayout(sheet);
    lay->setContentsMargins(8, 10, 8, 8);
    panel = new QWidget(sheet);
    panel->setObjectName(QStringLiteral("GridPanel2"));
    lay->addWidget(panel);
    lay->addStretch(1);
    return FormGrid(panel);
}

void AddBasicPage(QTabWidget* pages, QWidget* panel, int pairs) {
    auto* grid = static_cast<QGridLayout*>(panel->layout());
    // Three pairs stretch columns 1, 3 and 5; the label columns keep their natural width.
    for (int i = 0; i < pairs; ++i) grid->setColumnStretch(i * 2 + 1, 1);
    // The panel's parent is the sheet made in MakeBasicPage, and that sheet is what becomes the
    // tab.
    pages->addTab(panel->parentWidget(), QStringLiteral("基本信息"));
}

QLabel* MakeUpdateLogLabel(QWidget* panel) {
    auto* l = new QLabel(panel);
    l->setObjectName(QStringLiteral("LB_UpdateLog"));
    l->setStyleSheet(QStringLiteral("color: #800000;"));
    l->hide();
    return l;
}

}  // namespace qv
