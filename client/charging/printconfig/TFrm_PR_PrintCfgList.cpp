/*
 * Shows the print styles of one style type from the local print catalogue and acts on the focused
 * one. The first show or a tree click sets StyleFlag1 and StyleFlag2 and starts a job; the worker
 * reads the catalogue and Synchronize hands the result to rows_. From then on rows_ is the working
 * copy, and showRows rebuilds FDM_Print from it index for index, which is what lets focused() turn
 * a grid row back into an entry. Handlers that add, retitle, delete or upload a style end in
 * showRows instead of reading the catalogue again. Designing and previewing go through
 * PR_PrintBill with bill 0.
 */
#include "client/charging/printconfig/TFrm_PR_PrintCfgList.h"

#include <QFileDialog>
#include <algorithm>
#include <memory>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "client/charging/printing/ReceiptPrinting.h"
#include "client/charging/printstyles/StyleCatalogue.h"
#include "client/charging/printstyles/StyleFiles.h"
#include "client/charging/printstyles/TFrm_PR_PrintCfgEdit1.h"
#include "client/core/jobs/Closures.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"

namespace qv {

namespace {
// Built anew for each check, so the check sees the role, rights and department globals as they
// stand at that moment.
RightsSession Session() { return {gRoleName, gRightDetail, gDepartmentId}; }

// The field must be one of the names given to AddStyleFields; the caption is UTF-8 text, while the
// field name is read as Latin-1.
struct Column {
    const char* field;
    const char* caption;
    int width;
};
const Column kColumns[] = {{"stylename", "样式名称", 160}, {"MydefineName", "自定义抬头", 160}, {"remark", "说明", 160},
                           {"postdatetime", "更新时间", 200}, {"postop", "更新人", 120}, {"defaultstyle", "默认", 80},
                           {"PrintFile", "打印文件名称", 160}};

// Turns kColumns into grid columns. RecID is in the table but has no column, so the user never
// sees it. The Boolean defaultstyle is drawn as a check box, and every column is read-only because
// changes go through the editor window.
std::vector<GridColumnSpec> StyleColumns() {
    std::vector<GridColumnSpec> cols;
    for (const Column& c : kColumns) {
        GridColumnSpec spec;
        spec.field = QString::fromLatin1(c.field);
        spec.caption = QString::fromUtf8(c.caption);
        spec.width = c.width;
        spec.readOnly = true;
        spec.editor = spec.field == QLatin1String("defaultstyle") ? EditorKind::CheckBox : EditorKind::Text;
        cols.push_back(spec);
    }
    return cols;
}

// The order matters: showRows loads its values by position, so a field added, removed or moved
// here needs the same change in its loadRow call.
void AddStyleFields(MemTable& t) {
    t.addField("RecID", FieldType::Int32);
    for (const char* f : {"stylename", "MydefineName", "remark", "postdatetime", "postop"}) t.addField(f, FieldType::WideString, 255);
    t.addField("defaultstyle", FieldType::Boolean);
    t.addField("PrintFile", FieldType::WideString, 255);
}

Value TextValue(const QString& s) { return Value{s.toStdString()}; }
// An absent value becomes an empty Value and not an empty string, so the table can tell "not set"
// from "set to nothing".
Value OptionalText(const std::optional<QString>& s) { return s ? TextValue(*s) : Value{}; }
}  // namespace

// FDM_Print gets its fields first, then the model is made on it, and then the grid is given the
// model and its columns. The table is a plain member while the grid and the model are Qt children,
// a difference the destructor has to deal with.
TFrm_PR_PrintCfgList::TFrm_PR_PrintCfgList(QWidget* owner) : JobDialog(owner), steps(this) {
    setObjectName(QStringLiteral("Frm_PR_PrintCfgList"));
    setWindowTitle(QStringLiteral("打印配置"));
    TreeView1 = new TreeView(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setFixedWidth(145);
    TreeView1->setSelectionAlwaysVisible(true);
    TreeView1->setImages({DrawnIcon(IconKind::TreeNode), DrawnIcon(IconKind::TreeNodeSelected)});
    AddStyleFields(FDM_Print);
    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    model_ = new MemTableModel(&FDM_Print, this);
    cxGrid1->setSourceModel(model_);
    cxGrid1->setEditable(false);
    cxGrid1->setSortingEnabled(true);
    cxGrid1->setIndicatorWidth(35);
    cxGrid1->setColumns(StyleColumns());
    ApplyGridStyles(cxGrid1);
    steps.addTable(&FDM_Print, cxGrid1);
    // The row count is checked because a load may bring no styles at all.
    steps.setSelectFirstRow([this] {
        if (cxGrid1->rowCount() > 0) SelectFirstGridRow(cxGrid1);
    });
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press one of them; here that could be a delete or an upload.
        b->setAutoDefault(false);
        b->setMinimumWidth(100);
        return b;
    };
    BitBtn1 = button("BitBtn1", QStringLiteral("编辑样式"));
    BitBtn2 = button("BitBtn2", QStringLiteral("新增样式"));
    BitBtn8 = button("BitBtn8", QStringLiteral("修改抬头"));
    BitBtn10 = button("BitBtn10", QStringLiteral("导入样式"));
    BitBtn4 = button("BitBtn4", QStringLiteral("导出样式"));
    BitBtn9 = button("BitBtn9", QStringLiteral("恢复默认样式"));
    BitBtn7 = button("BitBtn7", QStringLiteral("删除样式"));
    BitBtn6 = button("BitBtn6", QStringLiteral("预览样式"));
    BitBtn5 = button("BitBtn5", QStringLiteral("上传样式"));
    BitBtn3 = button("BitBtn3", QStringLiteral("退出(&C)"));
    // The designer comes with the report designer; until it is registered there is nothing to open.
    BitBtn1->setEnabled(HasReportDesignerHook());
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn8, BitBtn10, BitBtn4, BitBtn9, BitBtn7, BitBtn6, BitBtn5})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn3);
    auto* lay = new QHBoxLayout(this);
    lay->addWidget(TreeView1);
    lay->addWidget(cxGrid1, 1);
    lay->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn2Click);
    connect(BitBtn8, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn8Click);
    connect(BitBtn10, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn10Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn4Click);
    connect(BitBtn9, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn9Click);
    connect(BitBtn7, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn7Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn6Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::BitBtn5Click);
    // The exit button and Escape both end in reject(), so the window has one way of closing.
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(TreeView1, &TreeView::nodeClicked, this, [this](QTreeWidgetItem*) { TreeView1Click(); });
}

// Qt would delete the child widgets in the base class destructor, which runs after members such as
// FDM_Print are gone. The grid is therefore deleted here, and the model is then cut off from the
// table while the table still exists.
TFrm_PR_PrintCfgList::~TFrm_PR_PrintCfgList() {
    delete cxGrid1;
    model_->detach();
}

// Node t carries t as its payload and kReceiptFamily in UserRole, the pair TreeView1Click reads
// back: a click on the second node gives StyleFlag2 = 1. The flags for the first node are set
// directly, before LoadStyles takes its copy of them.
void TFrm_PR_PrintCfgList::FirstShow() {
    TreeView1->clearNodes();
    for (int t = 0; t < kStyleTypeCount; ++t) {
        QTreeWidgetItem* node = TreeView1->addNode(nullptr, StyleTypeName(t), t, 0, 1);  // payload: flag2
        node->setData(0, Qt::UserRole, kReceiptFamily);                                   // flag1
    }
    StyleFlag1 = kReceiptFamily;
    StyleFlag2 = 0;
    TreeView1->selectNode(TreeView1->topLevelItem(0));
    LoadStyles();
}

// The flags are not compared with the old ones, so clicking the node already selected reads its
// styles again.
void TFrm_PR_PrintCfgList::TreeView1Click() {
    QTreeWidgetItem* node = TreeView1->selectedNode();
    if (!node) return;
    StyleFlag1 = node->data(0, Qt::UserRole).toInt();
    StyleFlag2 = TreeView::nodePayload(node).toInt();
    LoadStyles();
}

// The payload alone identifies the node, since the nodes share one flag1. The flags stay as they
// are and no load is started here.
void TFrm_PR_PrintCfgList::reselectTypeNode() {
    const int type = StyleFlag2;
    if (QTreeWidgetItem* node =
            TreeView1->findNode([type](const QTreeWidgetItem* n) { return TreeView::nodePayload(n).toInt() == type; }))
        TreeView1->selectNode(node);
}

// Escape is handled before JobDialog sees the key; the other keys are passed on.
void TFrm_PR_PrintCfgList::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) return reject();
    JobDialog::keyPressEvent(e);
}

void TFrm_PR_PrintCfgList::LoadStyles() {
    // The job's inputs are taken here, on the main thread; the catalogue is read on the worker
    // with a connection of the job's own (a Qt connection stays on the thread that opened it).
    const QString file = Clt_DM1 && Clt_DM1->Con_Print ? Clt_DM1->Con_Print->filePath() : QString();
    // Copied by value, so a tree click during the job cannot change what this job reads.
    const int flag1 = StyleFlag1, flag2 = StyleFlag2;
    StartJob(this, [this, file, flag1, flag2] {
        RunLoadJob(steps, [this, file, flag1, flag2] {
            // Shared, because the worker fills the vector and the closure given to Synchronize
            // empties it; neither can rely on the other's stack.
            auto rows = std::make_shared<std::vector<PrintCfgRow>>();
            // A read error leaves the grid empty without a message.
            if (!file.isEmpty()) {
                LocalDbConnection conn(LocalDb::PrintCfg, file, QStringLiteral("PR_PrintCfgList"));
                if (conn.open()) (void)ReadPrintCfgByType(conn, flag1, flag2, *rows);
            }
            // rows_ and the grid belong to the main thread, so they are touched only in this
            // closure. With no catalogue path the vector is still empty, and the grid is cleared
            // the same way.
            Synchronize([this, rows] {
                rows_ = std::move(*rows);
                showRows();
                // A load drops the column sort. showRows on its own leaves it, so the order chosen
                // by the user is not reset here after an edit or a delete.
                ClearGridSort(cxGrid1);
            });
        });
    });
}

// The focus is an index into rows_, not a grid row. It has to be worked out before beginLoad,
// while the grid still shows the old rows.
void TFrm_PR_PrintCfgList::showRows(int focus) {
    const int before = focus >= 0 ? focus : cxGrid1->rowCount() > 0 ? cxGrid1->sourceRow(cxGrid1->focusedRow()) : -1;
    FDM_Print.beginLoad();
    for (const PrintCfgRow& row : rows_)
        FDM_Print.loadRow({Value{static_cast<int64_t>(row.recId)}, TextValue(row.stylename), TextValue(row.mydefineName),
                           TextValue(row.remark), OptionalText(row.postdatetime), OptionalText(row.postop),
                           Value{row.defaultStyle}, TextValue(row.printFile)});
    FDM_Print.endLoad();
    // Every operation acts on the focused row: with rows there is always one.
    if (cxGrid1->rowCount() == 0) return;
    // An index outside the new list falls back to the first entry: with 3 rows, 2 stays 2 but 5
    // becomes 0. The index is then translated to a view row, since a sorted grid shows the rows in
    // another order.
    const int source = before >= 0 && before < static_cast<int>(rows_.size()) ? before : 0;
    const int view = cxGrid1->viewRowOfSource(source);
    cxGrid1->clearSelection();
    cxGrid1->setFocusedRow(view >= 0 ? view : 0);
    cxGrid1->selectRow(view >= 0 ? view : 0);
}

// The result points into rows_ and dies with the next push_back, erase or reload, so use it at
// once or copy the row. It is null when the grid is empty or no row has the focus; sourceRow
// undoes the grid's sorting.
PrintCfgRow* TFrm_PR_PrintCfgList::focused() {
    if (cxGrid1->rowCount() == 0 || cxGrid1->focusedRow() < 0) return nullptr;
    const int r = cxGrid1->sourceRow(cxGrid1->focusedRow());
    return r >= 0 && r < static_cast<int>(rows_.size()) ? &rows_[static_cast<size_t>(r)] : nullptr;
}

// Shows the refusal itself, so a caller only has to return on false.
bool TFrm_PR_PrintCfgList::allowed(const char* right) {
    const QString code = QString::fromLatin1(right);
    if (HasRight(Session(), code)) return true;
    ShowHint(RightRefusalText(code));
    return false;
}

// Mode 0 adds a style and mode 1 edits the focused one. EditRow points straight into rows_, so
// rows_ must not change while the dialog is open.
void TFrm_PR_PrintCfgList::openEditor(int mode, const QString& source, const QString& presetName) {
    TFrm_PR_PrintCfgEdit1 dlg(this);
    dlg.OpenMode = mode;
    dlg.StyleFlag1 = StyleFlag1;
    dlg.StyleFlag2 = StyleFlag2;
    dlg.SourceFile = source;
    dlg.EditRow = mode == 1 ? focused() : nullptr;
    if (!presetName.isEmpty()) dlg.Edit1->setText(presetName);
    if (dlg.exec() != QDialog::Accepted || !dlg.SavedRow) return;
    // An edit adds no entry, so rebuilding the grid is enough.
    if (mode == 1) return showRows();
    rows_.push_back(*dlg.SavedRow);  // stays at the end until the next load, focused
    // With 4 styles before, the new one has index 4, which is size 5 minus 1.
    showRows(static_cast<int>(rows_.size()) - 1);
}

// The tests run from cheap to specific: the right, a focused row, a file name in the row, then the
// file itself. Only then is the designer asked for.
void TFrm_PR_PrintCfgList::BitBtn1Click() {
    if (!allowed("0102404")) return;
    PrintCfgRow* row = focused();
    if (!row) return;
    if (row->printFile.isEmpty()) return ShowHint(QStringLiteral("请选择您要编辑的报表！"));
    if (!TemplateExists(row->printFile)) return ShowHint(QStringLiteral("报表文件不存在或丢失！"));
    SetPrintParentWindow(this);
    // The leading 1 asks for the designer; bill 0 means that no receipt is involved.
    PR_PrintBill(1, 0, QString(), QString(), nullptr, 0, row->recId);
    reselectTypeNode();
}

void TFrm_PR_PrintCfgList::BitBtn2Click() {
    if (allowed("0102403")) openEditor(0, QString(), QString());
}

void TFrm_PR_PrintCfgList::BitBtn8Click() {
    if (allowed("0102404") && focused()) openEditor(1, QString(), QString());
}

// An import is an addition with a source file: the editor opens in mode 0 with the file's name
// preset. Only the last suffix is cut, so "a.b.fr3" gives "a.b".
void TFrm_PR_PrintCfgList::BitBtn10Click() {
    if (!allowed("0102403")) return;
    const QString file = ChooseFile ? ChooseFile(false, QString())
                                    : QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("*.fr3 *.FR3"));
    if (file.isEmpty()) return;
    openEditor(0, file, QFileInfo(file).completeBaseName());
}

void TFrm_PR_PrintCfgList::BitBtn4Click() {
    if (!allowed("0102410")) return;
    PrintCfgRow* row = focused();
    if (!row) return;
    const QString suggested = row->stylename + QStringLiteral(".fr3");
    const QString file = ChooseFile ? ChooseFile(true, suggested)
                                    : QFileDialog::getSaveFileName(this, QString(), suggested, QStringLiteral("*.fr3 *.FR3"));
    // An empty path means the dialog was cancelled, and nothing is exported or shown.
    if (!file.isEmpty()) ShowHint(ExportStyleFile(*row, file));
}

void TFrm_PR_PrintCfgList::BitBtn9Click() {
    if (!allowed("0102404")) return;
    PrintCfgRow* row = focused();
    // The row is tested first, so the question is not asked when there is nothing to restore.
    if (!row || !ShowQuestion(QStringLiteral("是否确定恢复默认样式？"))) return;
    ShowHint(RestoreSampleFile(*row));
}

void TFrm_PR_PrintCfgList::BitBtn7Click() {
    if (!allowed("0102405")) return;
    PrintCfgRow* row = focused();
    if (!row || !ShowQuestion(QStringLiteral("是否确定删除？"))) return;
    // An empty text means the style was deleted. On failure the list is left as it is, so it keeps
    // matching the catalogue.
    const QString failed = DeleteStyle(*Clt_DM1->Con_Print, *row);
    if (!failed.isEmpty()) return ShowHint(failed);
    // The focused pointer is turned into an index before erase makes it invalid.
    const auto at = rows_.begin() + (row - rows_.data());
    const int next = static_cast<int>(at - rows_.begin());
    rows_.erase(at);
    // The focus goes to the row that moved up, or to the new last one: of 4 rows, deleting index 1
    // focuses 1, deleting index 3 focuses min(3, 2) = 2. After the last style is gone this is -1,
    // and showRows stops at the empty grid.
    showRows(std::min(next, static_cast<int>(rows_.size()) - 1));
}

void TFrm_PR_PrintCfgList::BitBtn6Click() {
    PrintCfgRow* row = focused();
    if (!row) return;
    if (row->printFile.isEmpty()) return ShowHint(QStringLiteral("请选择您要预览的样式！"));
    if (!TemplateExists(row->printFile)) return ShowHint(QStringLiteral("样式文件不存在或丢失！"));
    SetPrintParentWindow(this);
    // Bill 0 makes PR_PrintBill skip the master row test, the reprint test, the text message and
    // the print count.
    PR_PrintBill(0, 0, QString(), QString(), nullptr, 0, row->recId);
}

void TFrm_PR_PrintCfgList::BitBtn5Click() {
    PrintCfgRow* row = focused();
    if (!row || !allowed("0102406")) return;
    if (!ShowQuestion(QStringLiteral("是否确定上传样式？"))) return;
    // The post runs on a job behind the wait window; the catalogue row is
    // written afterwards on the main thread, which owns its connection.
    const PrintCfgRow sent = *row;
    // The job carries a copy of the row, because a pointer into rows_ could be invalid by the time
    // the post returns.
    StartJob(this, [this, sent] {
        auto reply = std::make_shared<StyleUploadReply>();
        RunLoadJob(steps, [this, sent, reply] { *reply = PostStyleUpload(NHP_File1, sent); }, gTextSaving, 1);
        Synchronize([this, sent, reply] {
            // The row is looked up again by recId, as its index may have changed or it may no
            // longer be listed. If it is gone, the reply is applied to the copy that was sent, and
            // only the list is left untouched.
            auto it = std::find_if(rows_.begin(), rows_.end(), [&](const PrintCfgRow& r) { return r.recId == sent.recId; });
            PrintCfgRow target = it != rows_.end() ? *it : sent;
            const QString result = ApplyStyleUpload(*Clt_DM1->Con_Print, target, *reply);
            if (it != rows_.end()) *it = target;
            showRows();
            ShowHint(result.isEmpty() ? QStringLiteral("上传成功！") : result);
        });
    });
}

// The window lives on the stack: exec() blocks until it is closed, and it is destroyed on return.
void OpenPrintCfgList(QWidget* mainWindow) {
    TFrm_PR_PrintCfgList w(mainWindow);
    SetChildFormSize(&w);
    w.exec();
}

}  // namespace qv
