/*
 * Edits two tables in one dialog, the account settings and the bill-number rules, and saves them
 * with a single request. The first show starts one load job per table, each with its own client
 * and steps object. While the rules load, saving is blocked, because the request body is built
 * from both tables. A save posts pending edits, which runs the rule check on a rule row being
 * edited, builds the body on the main thread and hands a copy to the job. Success sets
 * SettingsSaved and closes the dialog; a failure shows a text and leaves it open.
 */
#include "client/shell/settings/Clt_SysCfg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>

#include "client/platform/widgets/ActivityIndicator.h"
#include "client/shell/settings/BillNumberRules.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/platform/widgets/grid/GridView.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/model/MemTableModel.h"
#include "client/shell/settings/SysCfgRequests.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

namespace {

GridColumnSpec Column(const char* field, const QString& caption, int width, EditorKind kind, bool readOnly,
                      const QStringList& items = {}) {
    GridColumnSpec c;
    c.field = QString::fromLatin1(field);
    c.caption = caption;
    c.width = width;
    c.editor = kind;
    c.readOnly = readOnly;
    c.comboItems = items;
    return c;
}

std::vector<GridColumnSpec> Numbered(std::vector<GridColumnSpec> cols) {
    // The position in the list becomes the column order, so a column is moved by moving its line
    // in the list.
    for (size_t i = 0; i < cols.size(); ++i) cols[i].order = static_cast<int>(i);
    return cols;
}

std::vector<GridColumnSpec> SettingsColumns() {
    using K = EditorKind;
    return Numbered({Column("name", QStringLiteral("功能名称"), 300, K::Text, true),
                     Column("cfgvalues", QStringLiteral("值"), 200, K::Text, false),
                     Column("remark", QStringLiteral("说明"), 400, K::Text, true)});
}

std::vector<GridColumnSpec> RuleColumns() {
    using K = EditorKind;
    // The three combo columns take their items from the lists CorrectBillRule and the example work
    // with. The example is read-only because it is computed whenever the row is posted.
    return Numbered({Column("billtype", QStringLiteral("单据类型"), 100, K::Text, true),
                     Column("billmark", QStringLiteral("单据单号"), 100, K::Text, false),
                     Column("codetype", QStringLiteral("编号方式"), 120, K::Combo, false, BillCodeTypes()),
                     Column("separator", QStringLiteral("分隔符"), 90, K::Combo, false, BillSeparators()),
                     Column("startno", QStringLiteral("起始编号"), 140, K::Combo, false, BillStartNumbers()),
                     Column("dateseparator", QStringLiteral("日期包含分隔符"), 100, K::CheckBox, false),
                     Column("notype", QStringLiteral("当日日期连续流水"), 120, K::CheckBox, false),
                     Column("departmentlimit", QStringLiteral("按部门生成编号"), 100, K::CheckBox, false),
                     Column("example", QStringLiteral("示例"), 200, K::Text, true)});
}

// Common set-up of both grids: cells can be edited, but rows can neither be appended nor sorted,
// and columns stay in their given order.
DataGrid* MakeGrid(QWidget* parent, const char* name, MemTableModel* model, std::vector<GridColumnSpec> cols) {
    auto* g = new DataGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setSourceModel(model);
    g->setEditable(true);
    g->setAllowAppend(false);
    g->setSortingEnabled(false);
    g->setFooterVisible(false);
    g->setIndicatorWidth(35);
    g->setColumns(std::move(cols));
    ApplyGridStyles(g);
    if (GridView* v = g->view()) {
        v->header()->setDefaultAlignment(Qt::AlignCenter);
        v->header()->setSectionsMovable(false);
        v->setTabKeyNavigation(true);  // Tab, like Enter, goes on to the next cell
    }
    return g;
}

// The designed widths scaled to the grid's width, so every column stays visible.
void FitColumns(DataGrid* grid) {
    if (!grid || !grid->view()) return;
    // Room left for the columns after the row indicator and a margin of 2 pixels. With 600 pixels
    // available, the settings widths 300, 200 and 400 (900 in all) become 200, 133 and 266.
    const int avail = grid->view()->viewport()->width() - grid->indicatorWidth() - 2;
    int designed = 0;
    for (const auto& c : grid->columns()) designed += c.width;
    // A grid not yet laid out may have no room, and without columns the total is 0, which would be
    // a division by zero below.
    if (avail <= 0 || designed <= 0) return;
    for (int i = 0; i < grid->columnCount(); ++i)
        grid->setColumnWidth(i, std::max(30, grid->columns()[static_cast<size_t>(i)].width * avail / designed));
}

void PostIfEditing(MemTable& t) {
    if (t.state() != TableState::Edit && t.state() != TableState::Insert) return;
    // A row that cannot be posted is cancelled instead, and the exception goes no further, so the
    // other table is still handled.
    try {
        t.post();
    } catch (...) {
        t.cancel();
    }
}

}  // namespace

TFrm_Clt_SysCfg::TFrm_Clt_SysCfg(QWidget* owner)
    : JobDialog(owner, kListDialogFlags),
      steps(this),
      rulesSteps(this) {
    SetUpForm(this, QStringLiteral("Frm_Clt_SysCfg"), QStringLiteral("系统设置"));
    resize(900, 560);

    // The models read the dialog's own tables, which is why the destructor has to detach them
    // before those tables are gone.
    model1_ = new MemTableModel(&FDM_Master1, this);
    model2_ = new MemTableModel(&FDM_Master2, this);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("功能设置"));
    PageControl1->addTab(TabSheet2, QStringLiteral("编号设置"));
    cxGDBTV_M1 = MakeGrid(TabSheet1, "cxGDBTV_M1", model1_, SettingsColumns());
    cxGDBTV_M2 = MakeGrid(TabSheet2, "cxGDBTV_M2", model2_, RuleColumns());
    for (auto [sheet, grid] : {std::pair{TabSheet1, cxGDBTV_M1}, std::pair{TabSheet2, cxGDBTV_M2}}) {
        auto* lay = new QVBoxLayout(sheet);
        lay->setContentsMargins(2, 2, 2, 2);
        lay->addWidget(grid);
        // The viewport's own size counts: it changes after the grid's, and when a tab first shows.
        grid->view()->viewport()->installEventFilter(this);
    }

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Panel1"));
    AID_Tree = new ActivityIndicator(bottom);
    AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
    AID_Tree->setFixedSize(24, 24);
    AID_Tree->setVisible(false);
    BitBtn4 = new QPushButton(QStringLiteral("保存(&S)"), bottom);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn1 = new QPushButton(QStringLiteral("退出(&C)"), bottom);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    for (QPushButton* b : {BitBtn4, BitBtn1}) {
        b->setAutoDefault(false);
        b->setFixedSize(100, 30);
    }
    auto* bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(8, 4, 8, 4);
    bl->addWidget(AID_Tree);
    bl->addStretch(1);
    bl->addWidget(BitBtn4);
    bl->addWidget(BitBtn1);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(PageControl1, 1);
    lay->addWidget(bottom);

    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_Clt_SysCfg::StartSaveJob);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    // Every posted rule row is corrected and gets today's example number.
    FDM_Master2.beforePost = [](MemTable& t) { ApplyBillRuleCheck(t, QDate::currentDate()); };

    // Each steps object holds one grid, so the rules can load without touching the waiting state
    // of the settings grid.
    steps.addTable(&FDM_Master1, cxGDBTV_M1);
    // An empty function, so this step does nothing in this dialog.
    steps.setSelectFirstRow([] {});
    rulesSteps.addTable(&FDM_Master2, cxGDBTV_M2);
}

TFrm_Clt_SysCfg::~TFrm_Clt_SysCfg() {
    // The pointer is cleared before the delete, so a resize event arriving during destruction
    // finds null in eventFilter and skips the grid. The order matters: grids go first, then the
    // models let go of the tables, then the tables close. The models are children of the dialog
    // and are freed only by the base class, after the table members have been destroyed.
    delete std::exchange(cxGDBTV_M1, nullptr);
    delete std::exchange(cxGDBTV_M2, nullptr);
    model1_->detach();
    model2_->detach();
    FDM_Master1.close();
    FDM_Master2.close();
}

void TFrm_Clt_SysCfg::FirstShow() {
    SetChildFormSize(this);
    EnsureMinFormSize(this);
    // Centres the dialog over its owner; without an owner the position is left alone.
    if (QWidget* o = parentWidget()) move(o->geometry().center() - QPoint(width() / 2, height() / 2));
    StartLoadJob();
    StartRulesLoadJob();
}

void TFrm_Clt_SysCfg::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Before the first show the minimum size is left to FirstShow.
    if (Shown()) EnsureMinFormSize(this);
}

bool TFrm_Clt_SysCfg::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Resize) {
        // Matches the viewport to its grid, so only the grid that was resized is fitted. The null
        // checks cover the time when the destructor has already deleted a grid.
        for (DataGrid* g : {cxGDBTV_M1, cxGDBTV_M2})
            if (g && g->view() && watched == g->view()->viewport()) FitColumns(g);
    }
    return QDialog::eventFilter(watched, e);
}

// ---- loads ----

void TFrm_Clt_SysCfg::StartLoadJob() {
    StartJob(this, [this] { LoadJob(); });
}

void TFrm_Clt_SysCfg::LoadJob() {
    RunLoadJob(
        steps,
        [this] {
            // The read runs in the job, while clearing the sort touches the grid and so goes
            // through Synchronize.
            LoadAccountSettings(FDM_Master1, NHP_Master1);
            Synchronize([this] { ClearGridSort(cxGDBTV_M1); });
        },
        gTextLoading, 1);
}

void TFrm_Clt_SysCfg::RulesBusy(bool on) {
    // One call changes the flag, the save button, the indicator and the grid together, so the main
    // thread never sees them disagree.
    Synchronize([this, on] {
        rulesLoading_ = on;
        // A save built while the rules are still arriving would read a table being filled.
        BitBtn4->setEnabled(!on);
        AID_Tree->setBusy(on);
        rulesSteps.SetGridBusy(cxGDBTV_M2, nullptr, on);
    });
}

void TFrm_Clt_SysCfg::StartRulesLoadJob() {
    StartJob(this, [this] { RulesLoadJob(); });
}

void TFrm_Clt_SysCfg::RulesLoadJob() {
    // The outer try keeps an exception from RulesBusy itself from leaving the job.
    try {
        RulesBusy(true);
        // The inner try ends before RulesBusy(false), so a failed read still releases the grid and
        // enables the save button again.
        try {
            LoadBillRules(FDM_Master2, NHP_Master2);
            Synchronize([this] { ClearGridSort(cxGDBTV_M2); });
        } catch (...) {
            // A failed read leaves the grid empty, without a message.
        }
        RulesBusy(false);
    } catch (...) {
    }
}

// ---- save ----

void TFrm_Clt_SysCfg::PostPendingEdits() {
    // The focus leaving a cell editor hands its text to the row first.
    if (QWidget* fw = QApplication::focusWidget(); fw && (cxGDBTV_M1->isAncestorOf(fw) || cxGDBTV_M2->isAncestorOf(fw)))
        BitBtn4->setFocus();
    // Must follow the focus change above, or text still in a cell editor would miss the post.
    // Posting a rule row also corrects it and renews its example, so the body is built from
    // checked values.
    PostIfEditing(FDM_Master1);
    PostIfEditing(FDM_Master2);
}

void TFrm_Clt_SysCfg::StartSaveJob() {
    // The button is disabled while the rules load, but this method is public and can be called
    // without it.
    if (rulesLoading_) return;
    PostPendingEdits();
    // The body is built here, on the main thread, from the tables the grids show.
    RequestBody body;
    try {
        body = BuildSysCfgSaveBody(FDM_Master1, FDM_Master2);
    } catch (const std::exception& e) {
        // Nothing has been sent at this point; the dialog stays open with the edits in its tables.
        ShowHint(QStringLiteral("保存失败！") + QString::fromUtf8(e.what()));
        return;
    }
    // The job owns a copy of the body, so edits made later do not change the request.
    StartJob(this, [this, body] { SaveJob(body); });
}

void TFrm_Clt_SysCfg::SaveJob(const RequestBody& body) {
    // Starts as the failure text, so an exception before the request returns can never look like a
    // success; an empty result means the save was accepted.
    QString result = QStringLiteral("保存失败！");
    try {
        Synchronize([this] { steps.SetWaiting(true, gTextSaving); });
        try {
            result = PostSysCfgSave(NHP_Edit1, body);
        } catch (...) {
            result = QStringLiteral("保存失败！");
        }
    } catch (...) {
    }
    // A separate try, so the waiting state is ended even when the first block failed. It ends
    // before the message appears or the dialog closes.
    try {
        Synchronize([this] { steps.SetWaiting(false, QString()); });
        if (!result.isEmpty()) {
            Synchronize([result] { ShowHint(result); });
            return;
        }
        Synchronize([this] {
            // Set before accept(), because the opener reads it once the dialog has closed.
            SettingsSaved = 1;
            accept();
        });
    } catch (...) {
    }
}

}  // namespace qv
