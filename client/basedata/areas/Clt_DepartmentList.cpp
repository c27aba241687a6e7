/*
 * Shows the table aa_department as a modal list and opens an editor on its rows. The constructor
 * hands the read's settings and the grid's columns to a RecordList, then lays out the panel and
 * grid that list supplies; FirstShow starts the read. Control comes back through the openEditor
 * callback, which passes an open mode to OpenEditor, and the editor works on the same grid.
 */
#include "client/basedata/areas/Clt_DepartmentList.h"

#include <QPointer>
#include <QVBoxLayout>

#include "client/basedata/areas/Clt_DepartmentEdit1.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

namespace {

// Field names are Latin-1 identifiers while captions hold Chinese text, hence the two conversions.
// Only name is left without the read-only flag.
std::vector<GridColumnSpec> AreaColumns() {
    auto col = [](const char* field, const char* caption, int width, bool readOnly,
                  EditorKind kind = EditorKind::Text) {
        GridColumnSpec c;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.width = width;
        c.readOnly = readOnly;
        c.editor = kind;
        return c;
    };
    return {col("name", "名称", 150, false),          col("namecode", "助记码", 80, true),
            col("controller", "负责人", 80, true),    col("billmark", "单据代号", 80, true),
            col("remark", "备注", 160, true),         col("useflag", "停用标志", 80, true, EditorKind::CheckBox)};
}

}  // namespace

TFrm_Clt_DepartmentList::TFrm_Clt_DepartmentList(QWidget* owner)
    : JobDialog(owner, kListDialogFlags) {
    SetUpForm(this, QStringLiteral("Frm_Clt_DepartmentList"), QStringLiteral("部门目录"));
    ListSpec spec;
    spec.table = QStringLiteral("aa_department");
    spec.keyField = QStringLiteral("departmentid");
    spec.sort = QStringLiteral("name asc");
    spec.moduleRow = 3;
    spec.ownAreaOnly = false;
    List = new RecordList(this, spec);
    // Every area in one read: no filter, no own-area restriction.
    List->fixedCondition = [] { return QString(); };
    List->openEditor = [this](int mode) { OpenEditor(mode); };
    List->cxGrid1->setColumns(AreaColumns());
    List->cxGrid1->setAutoColumnWidth(true);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(List->Panel2);
    lay->addWidget(List->cxGrid1, 1);
    resize(734, 551);
}

void TFrm_Clt_DepartmentList::FirstShow() {
    // Replaces the caption 部门目录 that the constructor gave to SetUpForm.
    setWindowTitle(QStringLiteral("小区目录"));
    CentreOnScreen();
    List->StartRead();
}

// Accepting, rejecting and the close box all end in done(), so the list hears of the closing
// whichever way it happens.
void TFrm_Clt_DepartmentList::done(int r) {
    JobDialog::done(r);
    List->WindowClosed();
}

// The QPointer turns null if the editor is destroyed during the nested event loop of exec(), and
// deleting null does nothing.
void TFrm_Clt_DepartmentList::OpenEditor(int openMode) {
    QPointer<TFrm_Clt_DepartmentEdit1> editor = new TFrm_Clt_DepartmentEdit1(this);
    editor->OpenMode = openMode;
    editor->TargetView = List->cxGrid1;
    editor->exec();
    delete editor.data();
}

void OpenDepartmentList(QWidget* mainWindow) {
    QPointer<TFrm_Clt_DepartmentList> w = new TFrm_Clt_DepartmentList(mainWindow);
    w->exec();
    delete w.data();
}

}  // namespace qv
