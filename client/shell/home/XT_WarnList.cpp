/*
 * Shows one reminder list in a dialog whose WarnKind must be set before it is first shown. The
 * first show sets up the window for the kind and starts the column job; that job reads the grid
 * layout, builds the columns on the window's side and then starts the load job. Refresh and query
 * start the load job alone. Jobs work on values copied at the start, and their changes to widgets
 * go through Synchronize. Texting and opening a receipt are left to hooks installed from outside.
 */
#include "client/shell/home/XT_WarnList.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/grid/GridExport.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/model/MemTableModel.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

namespace {

constexpr char kRightSendSms[] = "0102003";     // 发送短信, 新增
constexpr char kRightNewReceipt[] = "0101403";  // 收据开单, 新增

// One set of hooks for the whole program, created on first use, so it can be installed before any
// list window exists.
WarnListHooks& Hooks() {
    static WarnListHooks h;
    return h;
}

// Built from the globals at each call, so a check sees the rights as they stand at that moment.
RightsSession CurrentSession() { return RightsSession{gRoleName, gRightDetail, gDepartmentId}; }

}  // namespace

void SetWarnListHooks(WarnListHooks hooks) { Hooks() = std::move(hooks); }
const WarnListHooks& CurrentWarnListHooks() { return Hooks(); }

// Builds the widgets without looking at WarnKind; whatever depends on the kind waits for
// SetUpKind.
TFrm_XT_WarnList::TFrm_XT_WarnList(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::WindowMaximizeButtonHint),
      steps(this) {
    setObjectName(QStringLiteral("Frm_XT_WarnList"));
    resize(835, 500);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(44);
    Panel1->setStyleSheet(QStringLiteral("#Panel1 { border-bottom: 1px solid #c8d3e0; }"));
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(8, 4, 8, 4);
    SpeedButton3 = MakeIconButton(Panel1, "SpeedButton3", QStringLiteral("转入开单"), IconKind::NewReceipt, 24);
    SpeedButton1 = MakeIconButton(Panel1, "SpeedButton1", QStringLiteral("发送提醒短信"), IconKind::SmsSend, 24);
    SpeedButton2 = MakeIconButton(Panel1, "SpeedButton2", QStringLiteral("导出"), IconKind::DataImport, 24);
    SpBtClose = MakeIconButton(Panel1, "SpBtClose", QStringLiteral("退出"), IconKind::Exit, 24);
    top->addWidget(SpeedButton3);
    top->addStretch(1);
    top->addWidget(SpeedButton1);
    top->addWidget(SpeedButton2);
    top->addWidget(SpBtClose);

    Panel_Filter = new QFrame(this);
    Panel_Filter->setObjectName(QStringLiteral("Panel_Filter"));
    Panel_Filter->setMinimumWidth(180);
    auto* filter = new QVBoxLayout(Panel_Filter);
    filter->setContentsMargins(10, 12, 10, 12);
    filter->setSpacing(6);
    Label_Cutoff = new QLabel(QStringLiteral("截止日期："), Panel_Filter);
    Label_Cutoff->setStyleSheet(QStringLiteral("color: red;"));
    DateTimePicker1 = new QDateEdit(Panel_Filter);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto* statusLabel = new QLabel(QStringLiteral("收费状态："), Panel_Filter);
    Box_Chargestatus = new QComboBox(Panel_Filter);
    Box_Chargestatus->setObjectName(QStringLiteral("Box_Chargestatus"));
    SpeedButton28 = new QToolButton(Panel_Filter);
    SpeedButton28->setObjectName(QStringLiteral("SpeedButton28"));
    SpeedButton28->setText(QStringLiteral("查询"));
    SpeedButton28->setIcon(DrawnIcon(IconKind::Search));
    SpeedButton28->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton28->setStyleSheet(QStringLiteral("QToolButton { color: red; font-weight: bold; padding: 3px 12px; }"));
    filter->addWidget(Label_Cutoff);
    filter->addWidget(DateTimePicker1);
    filter->addSpacing(6);
    filter->addWidget(statusLabel);
    filter->addWidget(Box_Chargestatus);
    filter->addSpacing(10);
    filter->addWidget(SpeedButton28, 0, Qt::AlignLeft);
    filter->addStretch(1);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    // The model reads FDM_Master1 directly, so the table has to be handled with the grid in mind
    // whenever it is closed or refilled.
    model_ = new MemTableModel(&FDM_Master1, this);
    cxGrid1->setSourceModel(model_);
    cxGrid1->setCheckBoxSelection(true);
    cxGrid1->setEditable(false);
    cxGrid1->setIndicatorWidth(35);
    cxGrid1->setSortingEnabled(true);
    ApplyGridStyles(cxGrid1);
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1, &QWidget::customContextMenuRequested, this, &TFrm_XT_WarnList::ShowContextMenu);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->addWidget(Panel_Filter);
    Splitter1->addWidget(cxGrid1);
    // Index 1 is the grid: it takes the extra width when the dialog grows.
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({190, 800});
    // Hidden until SetUpKind finds kind 8, the one kind whose condition uses the date and the
    // status.
    Panel_Filter->hide();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(Panel1);
    lay->addWidget(Splitter1, 1);

    N6 = new QAction(QStringLiteral("刷新"), this);
    N6->setShortcut(QKeySequence(Qt::Key_F5));
    N6->setShortcutContext(Qt::WindowShortcut);
    // Added to the dialog itself, so F5 works without the context menu having been opened.
    addAction(N6);
    connect(N6, &QAction::triggered, this, &TFrm_XT_WarnList::StartLoadJob);

    steps.addTable(&FDM_Master1, cxGrid1);
    // An empty result has no first row to select, hence the test.
    steps.setSelectFirstRow([this] {
        if (cxGrid1->rowCount() > 0) SelectFirstGridRow(cxGrid1);
    });
    connect(SpeedButton28, &QToolButton::clicked, this, &TFrm_XT_WarnList::SpeedButton28Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrm_XT_WarnList::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFrm_XT_WarnList::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_XT_WarnList::SpeedButton3Click);
    connect(SpBtClose, &QToolButton::clicked, this, &QDialog::close);
    UpdateHookButtons();
}

TFrm_XT_WarnList::~TFrm_XT_WarnList() {
    // The grid goes first because it still shows the model. The model is a child of the dialog,
    // and Qt deletes children after this class's own members are gone, so it is detached from its
    // table here.
    delete cxGrid1;
    model_->detach();
}

void TFrm_XT_WarnList::UpdateHookButtons() {
    // Their windows belong to later modules: until those are part of the
    // program the buttons say so by being disabled.
    const WarnListHooks& h = Hooks();
    // A std::function without a target converts to false. This runs in the constructor and at the
    // first show, so a hook installed later does not enable the button of an open window.
    SpeedButton1->setEnabled(static_cast<bool>(h.sendReminderSms));
    SpeedButton3->setEnabled(static_cast<bool>(h.copyReceiptToNew));
}

void TFrm_XT_WarnList::SetUpKind() {
    // Another kind than 5 to 8 gives an empty caption and hides the receipt button.
    const WarnKindInfo info = WarnKindOf(WarnKind);
    setWindowTitle(info.caption);
    GridName = info.gridName;
    SpeedButton3->setVisible(info.canOpenReceipt);
    if (WarnKind == 8) {
        Panel_Filter->show();
        // The defaults must be in place before the first load, which reads both controls. The
        // second argument of addItem is the value CurrentInputs reads back, not the position in
        // the box.
        DateTimePicker1->setDate(WarnListDefaultCutoff(QDate::currentDate()));
        Box_Chargestatus->clear();
        Box_Chargestatus->addItem(QStringLiteral("未收费"), 0);
        Box_Chargestatus->addItem(QStringLiteral("已收费"), 1);
        Box_Chargestatus->setCurrentIndex(0);
    }
    cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
    // Created here because it needs GridName. Its callback runs the column job, which builds the
    // columns anew and then loads the rows again.
    N8 = CreateGridColCfgAction(GridName, this, [this] { StartColumnJob(); });
    SetChildFormSize(this);
    EnsureMinFormSize(this);
    UpdateHookButtons();
}

void TFrm_XT_WarnList::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Qt sends a show event each time the dialog is shown again; without the flag the filter would
    // be reset and the columns action created twice.
    if (shown_) return;
    shown_ = true;
    SetUpKind();
    if (IsWarnKind(WarnKind)) StartColumnJob();
}

void TFrm_XT_WarnList::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The same 835 by 500 as in the constructor; change them together.
    if (width() < 835 || height() < 500) EnsureMinFormSize(this);
}

void TFrm_XT_WarnList::closeEvent(QCloseEvent* e) {
    QDialog::closeEvent(e);
    // A job may still be filling the table, so it is closed only when none is running for this
    // window and the close was accepted.
    if (e->isAccepted() && RunningJobCount(this) == 0) FDM_Master1.close();
}

void TFrm_XT_WarnList::ShowContextMenu(const QPoint& at) {
    QMenu menu(this);
    menu.addAction(N6);
    menu.addSeparator();
    // N8 stays unset until SetUpKind has run.
    if (N8) menu.addAction(N8);
    menu.exec(cxGrid1->mapToGlobal(at));
}

// ---- column job ----

void TFrm_XT_WarnList::StartColumnJob() {
    const WarnKindInfo info = WarnKindOf(WarnKind);
    // Name, key and grouping are copied into the job, so it does not read WarnKind while running.
    // Kind 5 alone asks for a grouped layout.
    StartJob(this, [this, grid = info.gridName, key = info.keyField, grouping = WarnKind == 5] {
        ColumnJob(grid, key, grouping);
    });
}

void TFrm_XT_WarnList::ColumnJob(const QString& grid, const QString& key, bool grouping) {
    RunColumnJob(steps, [&] {
        const GridLayout layout = ReadGridLayout(grid, key, grouping);
        // The layout is a local of the job passed by reference, which relies on Synchronize
        // returning after BuildColumns has finished.
        Synchronize([this, &layout] { BuildColumns(layout); });
    }, 0);
    // The rows follow once the columns stand.
    Synchronize([this] { StartLoadJob(); });
}

void TFrm_XT_WarnList::BuildColumns(const GridLayout& layout) {
    // The rows go before the columns, and the grouping is cleared because its index counts the old
    // columns.
    FDM_Master1.close();
    cxGrid1->setGroupColumn(-1);
    std::vector<GridColumnSpec> columns = layout.columns;
    ApplyStandardItems(columns);
    // The totals row shows when the layout sums a column (the balances of the owners).
    bool totals = false;
    // A footer that merely counts does not bring up the totals row; one active footer of another
    // kind is enough.
    for (const GridColumnSpec& c : columns)
        if (c.footer.active() && c.footer.kind != SummaryKind::Count) totals = true;
    cxGrid1->setFooterVisible(totals);
    cxGrid1->setColumns(std::move(columns));
    // Charges are grouped by house when the layout asks for it.
    if (WarnKind == 5 && layout.groupField.compare(QLatin1String("by_houseno"), Qt::CaseInsensitive) == 0)
        cxGrid1->setGroupColumn(cxGrid1->columnOfField(QStringLiteral("by_houseno")));
}

// ---- load job ----

WarnListInputs TFrm_XT_WarnList::CurrentInputs() const {
    // Collects settings, dates and controls in one place before a job starts. The status box is
    // empty for kinds other than 8 and then yields 0, which their conditions do not use.
    WarnListInputs in;
    in.kind = WarnKind;
    in.chargeAheadDays = gChargeAheadDays;
    in.contractAheadDays = gContractAheadDays;
    in.birthdayAheadDays = gBirthdayAheadDays;
    in.today = QDate::currentDate();
    in.cutoff = DateTimePicker1->date();
    in.chargeStatus = Box_Chargestatus->currentData().toInt();
    in.departmentCondition = DepartmentCondition(CurrentSession());
    return in;
}

void TFrm_XT_WarnList::StartLoadJob() {
    if (!IsWarnKind(WarnKind)) return;
    // The condition is fixed before the job starts: changing the date or the status during a load
    // affects the next query, not this one.
    WarnCondition = WarnListCondition(CurrentInputs());
    StartJob(this, [this, info = WarnKindOf(WarnKind), condition = WarnCondition] { LoadJob(info, condition); });
}

void TFrm_XT_WarnList::LoadJob(const WarnKindInfo& info, const QString& condition) {
    RunLoadJob(steps, [&] {
        // Runs in the job with the copied table, sort and condition; widgets are touched only
        // inside the Synchronize calls.
        GetPackData(FDM_Master1, NHP_Master1, 0, info.table, QStringLiteral("*"), info.sort, 1, condition);
        // Drops a sort chosen in the grid, so the fresh rows appear in the order the query asked
        // for.
        Synchronize([this] { ClearGridSort(cxGrid1); });
    });
    // The groups exist once the grid shows the rows again, after the wait.
    Synchronize([this] { cxGrid1->expandAll(); });
}

// ---- commands ----

void TFrm_XT_WarnList::SpeedButton28Click() { StartLoadJob(); }

void TFrm_XT_WarnList::SpeedButton2Click() { ExportGridData(this, cxGrid1); }

void TFrm_XT_WarnList::SpeedButton1Click() {
    // The missing hook is tested first and ends quietly; a missing right is explained to the user;
    // an empty list ends quietly again.
    const WarnListHooks& h = Hooks();
    if (!h.sendReminderSms) return;
    if (!HasRight(CurrentSession(), QString::fromLatin1(kRightSendSms))) {
        ShowHint(RightRefusalText(QString::fromLatin1(kRightSendSms)));
        return;
    }
    if (cxGrid1->rowCount() == 0) return;
    h.sendReminderSms(this);
}

void TFrm_XT_WarnList::SpeedButton3Click() {
    const WarnListHooks& h = Hooks();
    // The kind is tested as well as the hook, so a birthday list cannot hand over a receipt even
    // if the click arrives.
    if (!h.copyReceiptToNew || !WarnKindOf(WarnKind).canOpenReceipt) return;
    if (!HasRight(CurrentSession(), QString::fromLatin1(kRightNewReceipt))) {
        ShowHint(RightRefusalText(QString::fromLatin1(kRightNewReceipt)));
        return;
    }
    const int viewRow = cxGrid1->focusedRow();
    if (cxGrid1->rowCount() == 0 || viewRow < 0) return;
    // The focused row counts rows as displayed, while valueAt needs the row in the table; sorting
    // and grouping make the two differ. A negative result ends the command.
    const int row = cxGrid1->sourceRow(viewRow);
    if (row < 0 || !FDM_Master1.isOpen()) return;
    // Gives 0 for a missing field, a NULL or a text, and cuts the fraction off a double (12.0
    // becomes 12). The kinds based on houses can thus ask for housechargeitemid safely, as
    // WarnHandOverOf uses it for kind 5 alone.
    const auto intAt = [this, row](const char* name) -> int64_t {
        const int f = FDM_Master1.fieldIndex(name);
        if (f < 0) return 0;
        const Value& v = FDM_Master1.valueAt(row, f);
        if (auto* i = std::get_if<int64_t>(&v)) return *i;
        if (auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
        return 0;
    };
    // The globals must be written before the hook is called, because they are how the row's ids
    // reach the new receipt. The dialog closes last, after the row has been read.
    ApplyWarnHandOver(WarnHandOverOf(WarnKind, intAt("houseid"), intAt("housechargeitemid")));
    h.copyReceiptToNew();
    close();
}

}  // namespace qv
