#include "client/office/records/AuthoredList.h"

#include <QPointer>
#include <QVBoxLayout>

#include "client/basedata/patterns/SaveRequest.h"
#include "client/core/jobs/ChildWindow.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/session/Globals.h"
#include "client/office/records/AuthoredEditor.h"
#include "client/office/records/AuthoredRecords.h"
#include "client/office/records/ContentView.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/grid/DataGrid.h"

namespace qv {

GridColumnSpec FixedColumn(const char* field, const char* caption, int width, bool readOnly) {
    GridColumnSpec c;
    c.field = QString::fromLatin1(field);
    c.caption = QString::fromUtf8(caption);
    c.width = width;
    c.readOnly = readOnly;
    return c;
}

AuthoredList::AuthoredList(QWidget* owner, AuthoredListSpec spec)
    : JobDialog(owner, SizableDialogFlags()),
      spec_(std::move(spec)) {
    setObjectName(spec_.objectName);
    setWindowTitle(spec_.caption);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);

    List = new RecordList(this, spec_.list);
    List->fixedCondition = [this] { return ListCondition; };
    List->openEditor = [this](int mode) { OpenEditor(mode); };
    List->deleteFocusedWhenNoneTicked = false;
    List->keepRefusedTicked = true;
    // Job thread, the table held by the delete job: another author's row is listed, not sent.
    List->deletePrecheck = [this](const SelectedRow& r) -> QString {
        const std::optional<int64_t> author = AuthorOfKey(List->FDM_Master1, spec_.list.keyField, r.key);
        if (author && *author != gOperatorId) return NotAuthorDeleteText(spec_.noun);
        return {};
    };
    List->cxGrid1->setColumns(spec_.columns);
    List->cxGrid1->setAutoColumnWidth(true);
    List->cxGrid1->setRowsFitText(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    cxRichEdit1 = new ContentView(TabSheet1);
    cxRichEdit1->setObjectName(QStringLiteral("cxRichEdit1"));
    auto* page = new QVBoxLayout(TabSheet1);
    page->setContentsMargins(2, 2, 2, 2);
    page->addWidget(cxRichEdit1);
    PageControl1->addTab(TabSheet1, spec_.pageCaption);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(List->Panel2);
    lay->addWidget(List->cxGrid1, 1);
    lay->addWidget(PageControl1, 1);

    // The page follows the focused row, also over reads, saves and deletes.
    connect(List->cxGrid1, &DataGrid::focusedRowChanged, this, [this](int) { ShowFocusedContent(); });
    MemTableModel* model = List->cxGrid1->sourceModel();
    connect(model, &QAbstractItemModel::modelReset, this, &AuthoredList::ShowFocusedContent);
    connect(model, &QAbstractItemModel::dataChanged, this, &AuthoredList::ShowFocusedContent);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &AuthoredList::ShowFocusedContent);
    connect(model, &QAbstractItemModel::rowsInserted, this, &AuthoredList::ShowFocusedContent);
    List->afterRead = [this] { ShowFocusedContent(); };
    resize(835, 500);
}

void AuthoredList::ShowFocusedContent() {
    // Called on the main thread only when no job holds the table: from the grid, from the
    // table's notifications (a job's rows arrive in one reset at its end) and after reads.
    // The grid's focused row: the table follows it only after the grid has told of it.
    const MemTable& t = List->FDM_Master1;
    DataGrid* g = List->cxGrid1;
    const int src = g->focusedRow() >= 0 ? g->sourceRow(g->focusedRow()) : t.recNo();
    const int field = t.isOpen() ? t.fieldIndex("content") : -1;
    const QString content = field >= 0 && src >= 0 && src < t.recordCount()
                                ? QString::fromStdString(t.textAt(src, field))
                                : QString();
    if (content != cxRichEdit1->content() || cxRichEdit1->document()->isEmpty() != content.isEmpty())
        cxRichEdit1->setContent(content);
}

void AuthoredList::FirstShow() {
    OpenAtChildSize(this);
    CentreOnScreen();
    ListCondition = BuildListCondition();
    List->StartRead();
}

void AuthoredList::resizeEvent(QResizeEvent* e) {
    JobDialog::resizeEvent(e);
    if (Shown()) KeepMinFormSize(this);
}

void AuthoredList::done(int r) {
    JobDialog::done(r);
    List->WindowClosed();
}

void AuthoredList::OpenEditor(int openMode) {
    // The author rule has no exception, administrators included.
    if (openMode == 1 && !IsAuthorOfCurrentRow(List->FDM_Master1, gOperatorId)) {
        ShowHint(NotAuthorEditText(spec_.noun));
        return;
    }
    QPointer<AuthoredEditor> editor = CreateEditor();
    editor->OpenMode = openMode;
    editor->TargetView = List->cxGrid1;
    editor->exec();
    const bool reload = editor && editor->ListNeedsReload;
    delete editor.data();
    // A save whose row could not be read back: the list reads its rows again.
    if (reload) List->StartRead();
    ShowFocusedContent();
}

}  // namespace qv
