/*
 * Shows the print styles of one type in a grid and runs the commands on them. Picking a type in
 * the tree sets StyleFlag1 and StyleFlag2, and LoadStyles reads the matching rows from the local
 * catalogue into rows_, which showRows copies into the grid. Grid row r stands for rows_[r], so a
 * command takes its style through focused() and redraws after changing rows_. The upload is the
 * one command that leaves the main thread: it posts from a job, then comes back to write the
 * catalogue.
 */
#include "client/charging/printstyles/TFrm_PR_PrintCfgList.h"

#include <QFileDialog>
#include <algorithm>
#include <memory>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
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

namespace qv {

namespace {
// Built anew from the globals at each call, so a check uses the role, rights and department as
// they stand at the click, not as they were when the window opened.
RightsSession Session() { return {gRoleName, gRightDetail, gDepartmentId}; }

struct Column {
    const char* caption;
    int width;
};
// The order is tied to texts[] in showRows, and column 5, the default mark, is drawn there as a
// check box. The constructor and showRows both count to a fixed 7, so a further column has to be
// added in all of these places.
const Column kColumns[] = {{"样式名称", 160}, {"自定义抬头", 160}, {"说明", 160}, {"更新时间", 200},
                           {"更新人", 120},   {"默认", 80},        {"打印文件名称", 160}};
}  // namespace

TFrm_PR_PrintCfgList::TFrm_PR_PrintCfgList(QWidget* owner) : JobDialog(owner), steps(this) {
    setObjectName(QStringLiteral("Frm_PR_PrintCfgList"));
    setWindowTitle(QStringLiteral("打印配置"));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setFixedWidth(145);
    for (int t = 0; t < kStyleTypeCount; ++t) {
        auto* node = new QTreeWidgetItem(TreeView1, {StyleTypeName(t)});
        node->setData(0, Qt::UserRole, t);                   // flag2
        node->setData(0, Qt::UserRole + 1, kReceiptFamily);  // flag1
    }
    cxGrid1 = new QTableWidget(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumnCount(7);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGrid1->verticalHeader()->setFixedWidth(35);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (int c = 0; c < 7; ++c) {
        cxGrid1->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(kColumns[c].caption)));
        cxGrid1->setColumnWidth(c, kColumns[c].width);
    }
    // Qt makes push buttons in a dialog auto-default, so Enter could press one of them, even the
    // delete button. Turning that off leaves them to the mouse, the space bar and shortcuts.
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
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
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    // Both flags are set before the read, because LoadStyles takes the type from them and not from
    // the tree.
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        StyleFlag1 = node->data(0, Qt::UserRole + 1).toInt();
        StyleFlag2 = node->data(0, Qt::UserRole).toInt();
        LoadStyles();
    });
    // Setting the current item emits no itemClicked, so the handler above does not run and the
    // first load is called by hand.
    TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    LoadStyles();
}

void TFrm_PR_PrintCfgList::keyPressEvent(QKeyEvent* e) {
    // Escape closes the window here, before the base class gets to see the key.
    if (e->key() == Qt::Key_Escape) return reject();
    JobDialog::keyPressEvent(e);
}

// Clearing first means that without a catalogue connection the grid ends up empty and does not
// keep the styles of the type chosen before. Every load puts the selection back on the first row;
// commands that must keep the user's place call showRows alone.
void TFrm_PR_PrintCfgList::LoadStyles() {
    rows_.clear();
    // A read error leaves the grid empty without a message.
    if (Clt_DM1 && Clt_DM1->Con_Print) ReadPrintCfgByType(*Clt_DM1->Con_Print, StyleFlag1, StyleFlag2, rows_);
    showRows();
    if (!rows_.empty()) cxGrid1->selectRow(0);
}

void TFrm_PR_PrintCfgList::showRows() {
    // Remembered before the row count changes, since Qt moves the current row itself when the rows
    // under it vanish.
    const int current = cxGrid1->currentRow();
    cxGrid1->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const PrintCfgRow& row = rows_[r];
        const QString texts[] = {row.stylename, row.mydefineName, row.remark, row.postdatetime.value_or(QString()),
                                 row.postop.value_or(QString()), QString(), row.printFile};
        // The table owns each item given to setItem and deletes the one it replaces, so a redraw
        // needs no cleanup of its own.
        for (int c = 0; c < 7; ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            if (c == 5) {
                item->setCheckState(row.defaultStyle ? Qt::Checked : Qt::Unchecked);
                // Without this flag the box still shows its state but a click cannot flip it; the
                // default mark is changed in the editor.
                item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            }
            cxGrid1->setItem(r, c, item);
        }
        cxGrid1->setVerticalHeaderItem(r, new QTableWidgetItem(QString::number(r + 1)));
    }
    // After a delete the same position is selected again: with row 1 of three deleted, the former
    // row 2 is now selected. If the last row, 2, was deleted, 2 < 2 fails and this line selects
    // nothing.
    if (current >= 0 && current < cxGrid1->rowCount()) cxGrid1->selectRow(current);
}

// The pointer leads straight into rows_ and is good only until rows_ is loaded, extended or erased
// from. Null means no current row, and the callers test for it before use.
PrintCfgRow* TFrm_PR_PrintCfgList::focused() {
    const int r = cxGrid1->currentRow();
    return r >= 0 && r < static_cast<int>(rows_.size()) ? &rows_[r] : nullptr;
}

// Shows the refusal itself, so a handler only has to return on false. New and import share one
// code; design, retitle and restore share another.
bool TFrm_PR_PrintCfgList::allowed(const char* right) {
    const QString code = QString::fromLatin1(right);
    if (HasRight(Session(), code)) return true;
    ShowHint(RightRefusalText(code));
    return false;
}

// Mode 1 hands the editor a pointer into rows_, which it changes in place on save; a redraw is
// then enough. Mode 0 passes no row and takes the new one from SavedRow. The grid is not read
// again in either case, so order and selection stay.
void TFrm_PR_PrintCfgList::openEditor(int mode, const QString& source, const QString& presetName) {
    TFrm_PR_PrintCfgEdit1 dlg(this);
    dlg.OpenMode = mode;
    dlg.StyleFlag1 = StyleFlag1;
    dlg.StyleFlag2 = StyleFlag2;
    dlg.SourceFile = source;
    dlg.EditRow = mode == 1 ? focused() : nullptr;
    // Set before exec() so that an imported style opens with a proposed name; an empty preset
    // leaves the editor's field untouched.
    if (!presetName.isEmpty()) dlg.Edit1->setText(presetName);
    if (dlg.exec() != QDialog::Accepted || !dlg.SavedRow) return;
    if (mode == 0) rows_.push_back(*dlg.SavedRow);  // stays at the end until the next load
    showRows();
}

void TFrm_PR_PrintCfgList::BitBtn1Click() {
    if (!allowed("0102404")) return;
    PrintCfgRow* row = focused();
    if (!row) return;
    if (row->printFile.isEmpty()) return ShowHint(QStringLiteral("请选择您要编辑的报表！"));
    if (!TemplateExists(row->printFile)) return ShowHint(QStringLiteral("报表文件不存在或丢失！"));
    // Preview makes the same two calls, with 0 in place of the 1 as first argument. The style is
    // passed by its recId, not by its grid position.
    SetPrintParentWindow(this);
    PR_PrintBill(1, 0, QString(), QString(), nullptr, 0, row->recId);
}

void TFrm_PR_PrintCfgList::BitBtn2Click() {
    if (allowed("0102403")) openEditor(0, QString(), QString());
}

void TFrm_PR_PrintCfgList::BitBtn8Click() {
    if (allowed("0102404") && focused()) openEditor(1, QString(), QString());
}

void TFrm_PR_PrintCfgList::BitBtn10Click() {
    if (!allowed("0102403")) return;
    const QString file = ChooseFile ? ChooseFile(false, QString())
                                    : QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("*.fr3 *.FR3"));
    if (file.isEmpty()) return;
    // completeBaseName cuts only the last suffix, so "receipt.v2.fr3" proposes the name
    // "receipt.v2".
    openEditor(0, file, QFileInfo(file).completeBaseName());
}

// An empty file name means the dialog was cancelled and nothing is said. Otherwise the text
// returned by the export is shown, whatever it reports.
void TFrm_PR_PrintCfgList::BitBtn4Click() {
    if (!allowed("0102410")) return;
    PrintCfgRow* row = focused();
    if (!row) return;
    const QString suggested = row->stylename + QStringLiteral(".fr3");
    const QString file = ChooseFile ? ChooseFile(true, suggested)
                                    : QFileDialog::getSaveFileName(this, QString(), suggested, QStringLiteral("*.fr3 *.FR3"));
    if (!file.isEmpty()) ShowHint(ExportStyleFile(*row, file));
}

void TFrm_PR_PrintCfgList::BitBtn9Click() {
    if (!allowed("0102404")) return;
    PrintCfgRow* row = focused();
    // The row is tested before the question, so nobody is asked to confirm a command that has no
    // style to work on.
    if (!row || !ShowQuestion(QStringLiteral("是否确定恢复默认样式？"))) return;
    ShowHint(RestoreSampleFile(*row));
}

void TFrm_PR_PrintCfgList::BitBtn7Click() {
    if (!allowed("0102405")) return;
    PrintCfgRow* row = focused();
    if (!row || !ShowQuestion(QStringLiteral("是否确定删除？"))) return;
    const QString failed = DeleteStyle(*Clt_DM1->Con_Print, *row);
    // An empty text means success. On failure the row stays in rows_, so the grid does not lose a
    // style that the catalogue may still hold.
    if (!failed.isEmpty()) return ShowHint(failed);
    // This ends the life of the row pointer taken above; nothing after this line may use it.
    rows_.erase(rows_.begin() + cxGrid1->currentRow());
    showRows();
}

// Preview asks for no right, only for a row whose template file exists.
void TFrm_PR_PrintCfgList::BitBtn6Click() {
    PrintCfgRow* row = focused();
    if (!row) return;
    if (row->printFile.isEmpty()) return ShowHint(QStringLiteral("请选择您要预览的样式！"));
    if (!TemplateExists(row->printFile)) return ShowHint(QStringLiteral("样式文件不存在或丢失！"));
    SetPrintParentWindow(this);
    PR_PrintBill(0, 0, QString(), QString(), nullptr, 0, row->recId);
}

void TFrm_PR_PrintCfgList::BitBtn5Click() {
    PrintCfgRow* row = focused();
    // The row is tested first here, so without a selection the click does nothing and shows no
    // refusal either.
    if (!row || !allowed("0102406")) return;
    if (!ShowQuestion(QStringLiteral("是否确定上传样式？"))) return;
    // The post runs on a job behind the wait window; the catalogue row is
    // written afterwards on the main thread, which owns its connection.
    const PrintCfgRow sent = *row;
    // The job works on the copy in sent, because a pointer into rows_ could dangle if the list
    // changed meanwhile. The reply is shared by the closures, so it lives until the last of them
    // has finished with it.
    StartJob(this, [this, sent] {
        auto reply = std::make_shared<StyleUploadReply>();
        RunLoadJob(steps, [this, sent, reply] { *reply = PostStyleUpload(NHP_File1, sent); }, gTextSaving, 1);
        Synchronize([this, sent, reply] {
            // The row is looked up again by recId, as its position may have changed during the
            // post. If it has gone from the list, the catalogue is still updated from the copy
            // that was sent, and only the write back into rows_ is skipped.
            auto it = std::find_if(rows_.begin(), rows_.end(), [&](const PrintCfgRow& r) { return r.recId == sent.recId; });
            PrintCfgRow target = it != rows_.end() ? *it : sent;
            const QString result = ApplyStyleUpload(*Clt_DM1->Con_Print, target, *reply);
            if (it != rows_.end()) *it = target;
            showRows();
            ShowHint(result.isEmpty() ? QStringLiteral("上传成功！") : result);
        });
    });
}

void OpenPrintCfgList(QWidget* mainWindow) {
    TFrm_PR_PrintCfgList w(mainWindow);
    // Sized before exec(), which blocks until the window closes; that is why the window can live
    // on the stack.
    SetChildFormSize(&w);
    w.exec();
}

}  // namespace qv
