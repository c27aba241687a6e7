/*
 * Runs a statistics window as two chained jobs: the grid job reads the column layout and rebuilds
 * the grid, then starts the query job, which fetches the report into FDM_Master1. The jobs work
 * off the main thread and go through Synchronize for whatever touches widgets. StatsCondition
 * holds the criteria between queries: it is set on the first show and by 统计, and left alone by a
 * refresh. Derived windows join in through ColumnPlan, PrepareQuery and ArrangeRows, which are
 * called in that order when both jobs run.
 */
#include "client/receipts/stats/StatsWindow.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

#include "client/core/jobs/ChildWindow.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/layouts/GridLayouts.h"
#include "client/core/requests/BillRequests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/receipts/stats/StatsFilterPanel.h"
#include "client/receipts/stats/StatsGrid.h"

namespace qv {

namespace {

// Built anew on each call, so a check sees the role and rights as they are at that moment.
RightsSession Session() { return {gRoleName, gRightDetail, gDepartmentId}; }

// The operator's shown layout rows, copied out of the data module's shared
// table under its lock. Null when the load itself failed.
std::shared_ptr<MemTable> ReadLayoutRows(const QString& name) {
    // Null comes back only when there is no data module. A layout table that did not open gives an
    // empty, unopened MemTable instead, and the grid is still rebuilt from it.
    if (!Clt_DM1) return nullptr;
    // The lock has to span load, copy and close, because the layout table is shared and another
    // load in between would replace its rows. The caller then works on its own copy without
    // holding the lock.
    SharedPairLock lock(Clt_DM1->Lock_GridCfg);
    LoadGridCfg(name, true);
    auto rows = std::make_shared<MemTable>();
    if (Clt_DM1->FDM_GridCfg.isOpen()) rows->copyFrom(Clt_DM1->FDM_GridCfg);
    Clt_DM1->FDM_GridCfg.close();
    return rows;
}

}  // namespace

StatsWindow::StatsWindow(QWidget* owner, const QString& caption, const QString& layoutName, StatsForm form,
                         const QStringList& radioCaptions, const QString& exportRight)
    : QWidget(owner), layoutName_(layoutName), form_(form), exportRight_(exportRight), steps_(this) {
    setWindowTitle(caption);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);
    FDM_Master1.setName("FDM_Master1");
    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    model_ = new MemTableModel(&FDM_Master1, this);
    cxGrid1->setSourceModel(model_);
    cxGrid1->setEditable(false);
    cxGrid1->setCheckBoxSelection(true);
    cxGrid1->setIndicatorWidth(35);
    cxGrid1->setFooterVisible(true);
    cxGrid1->setRowsFitText(true);
    cxGrid1->setSortByDisplayText(true);
    cxGrid1->setKeepExpandedGroups(true);
    ApplyGridStyles(cxGrid1);
    steps_.addTable(&FDM_Master1, cxGrid1);
    // After a load every group is open, then the first row is selected.
    steps_.setSelectFirstRow([this] {
        cxGrid1->expandAll();
        if (cxGrid1->rowCount() > 0) SelectFirstGridRow(cxGrid1);
    });

    AutoResfreshPop1 = new QMenu(this);
    AutoResfreshPop1->setObjectName(QStringLiteral("AutoResfreshPop1"));
    Refresh1 = AddRefreshAction(this, AutoResfreshPop1, "Refresh1");
    AutoResfreshPop1->addSeparator();
    // The callback restarts the grid job and not just the query, since a changed layout reaches
    // the grid only through a rebuild of its columns.
    N5 = CreateGridColCfgAction(layoutName_, this, [this] { StartStatsGridThread(); });
    N5->setObjectName(QStringLiteral("N5"));
    AutoResfreshPop1->addAction(N5);
    PopupOnRightClick(cxGrid1, AutoResfreshPop1);
    connect(Refresh1, &QAction::triggered, this, &StatsWindow::Refresh1Click);

    BuildLayout(radioCaptions);
    ResizeToMainClient(this, QSize(1100, 640));
}

StatsWindow::~StatsWindow() {
    // The model is a child object, which QObject deletes after the members of this class are gone.
    // Without the detach it would outlive FDM_Master1, the table it points to.
    if (model_) model_->detach();
}

void StatsWindow::BuildLayout(const QStringList& radioCaptions) {
    Filter = new StatsFilterPanel(this);
    RadioGroup1 = new QGroupBox(QStringLiteral("统计类型"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioItems = new QButtonGroup(RadioGroup1);
    auto* radios = new QGridLayout(RadioGroup1);
    radios->setContentsMargins(6, 4, 6, 4);
    radios->setVerticalSpacing(4);
    // Rounds up so that two columns hold all the types: nine captions give five per column, and
    // index 6 lands in row 1 of the second column. With no captions the value is 0, but the loop
    // that divides by it does not run.
    const int perColumn = static_cast<int>((radioCaptions.size() + 1) / 2);
    for (int i = 0; i < radioCaptions.size(); ++i) {
        auto* r = new QRadioButton(radioCaptions.at(i), RadioGroup1);
        r->setObjectName(QStringLiteral("RadioItem%1").arg(i));
        RadioItems->addButton(r, i);
        radios->addWidget(r, i % perColumn, i / perColumn);
    }
    // Gives RadioIndex a valid answer from the start; it returns -1 while nothing is checked.
    if (QAbstractButton* first = RadioItems->button(0)) first->setChecked(true);

    SpeedButton2 = MakeIconButton(this, "SpeedButton2", QStringLiteral("导出"), IconKind::DataImport);
    SpBtCloseBtn = MakeIconButton(this, "SpBtClose", QStringLiteral("退出"), IconKind::Close);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 2, 4, 4);
    buttons->addWidget(SpeedButton2);
    buttons->addStretch(1);
    buttons->addWidget(SpBtCloseBtn);

    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("PL_Left"));
    auto* leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(2, 2, 2, 2);
    leftLay->setSpacing(4);
    leftLay->addWidget(Filter);
    side_ = new QVBoxLayout;
    side_->setContentsMargins(4, 0, 4, 0);
    leftLay->addLayout(side_);
    leftLay->addWidget(RadioGroup1);
    leftLay->addStretch(1);
    leftLay->addLayout(buttons);
    left->setMinimumWidth(250);

    LB_Msg = new QLabel(this);
    LB_Msg->setObjectName(QStringLiteral("LB_Msg"));
    LB_Msg->setAlignment(Qt::AlignCenter);
    QFont mf = LB_Msg->font();
    mf.setBold(true);
    mf.setPixelSize(16);
    LB_Msg->setFont(mf);
    LB_Msg->setStyleSheet(QStringLiteral("color: #ff0000;"));
    LB_Msg->setMinimumHeight(26);
    cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));

    SplitBesideGrid(this, left, LB_Msg, cxGrid1, {260, 840});

    connect(Filter->SpeedButton3, &QToolButton::clicked, this, &StatsWindow::SpeedButton3Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &StatsWindow::SpeedButton2Click);
    connect(SpBtCloseBtn, &QToolButton::clicked, this, &StatsWindow::SpBtCloseClick);
}

// Button ids are the positions in radioCaptions, so the result can index the list the captions
// came from.
int StatsWindow::RadioIndex() const { return RadioItems->checkedId(); }

void StatsWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Qt sends a show event each time the window reappears, and only the first may reset the dates
    // and start the jobs. Waiting for the first show also means the derived class is fully
    // constructed before a job calls its overrides.
    if (shown_) return;
    shown_ = true;
    const QDate today = QDate::currentDate();
    Filter->SetDefaultDates(today);
    // Uses the same range the filter panel was just given, so on the 17th the first query covers
    // the 1st to the 17th, matching what the date boxes show.
    StatsCondition = InitialStatsCondition(FirstDayOfMonth(today), today);
    StartStatsGridThread();
    Filter->StartStatsLabelThread(this);
}

void StatsWindow::SpeedButton3Click() {
    StatsCondition = BuildStatsCondition(Filter->Values(), form_);
    // Goes through the grid job, so ColumnPlan is asked again before the new query runs.
    StartStatsGridThread();
}

// Leaves StatsCondition as it is: filter edits made since the last 统计 do not enter it.
void StatsWindow::Refresh1Click() { StartStatsQueryThread(); }

void StatsWindow::SpeedButton2Click() {
    if (!HasRight(Session(), exportRight_)) {
        ShowHint(RightRefusalText(exportRight_));
        return;
    }
    ExportGridData(this, cxGrid1, ExportDialogs);
}

void StatsWindow::SpBtCloseClick() {
    CloseChildWindow(this);
}

void StatsWindow::StartStatsGridThread() {
    StartJob(this, [this] {
        RunLoadJob(
            steps_,
            [this] {
                const std::shared_ptr<MemTable> rows = ReadLayoutRows(layoutName_);
                // When no rows came back the grid keeps its present columns.
                if (rows) Synchronize([this, rows] { BuildStatsGrid(*rows); });
            },
            gTextConfiguring, 0);
        // Started once the load job has returned, so the query does not fill the table while the
        // grid is being rebuilt.
        Synchronize([this] { StartStatsQueryThread(); });
    });
}

void StatsWindow::BuildStatsGrid(const MemTable& layoutRows) {
    FDM_Master1.close();
    BuildStatsColumns(cxGrid1, layoutRows, ColumnPlan(layoutRows));
}

void StatsWindow::StartStatsQueryThread() {
    StartJob(this, [this] {
        RunLoadJob(
            steps_,
            [this] {
                StatsReportRequest r;
                // PrepareQuery reads widgets and therefore runs on the main thread. It fills the
                // local r by reference, so this relies on Synchronize returning only after the
                // call is done.
                Synchronize([this, &r] { r = PrepareQuery(); });
                // Runs on the job's own thread, which keeps the window responsive while the server
                // works.
                GetReport(FDM_Master1, NHP_Master1, 0, r.reportflag, 0, QString(), QString(), r.condition1,
                          r.condition2, r.condition3, r.sort);
                // The groups open when the wait step hands the rows to the grid.
                Synchronize([this] {
                    // Has to come before ArrangeRows, or it would wipe out the order the derived
                    // window sets there.
                    ClearGridSort(cxGrid1);
                    ArrangeRows();
                });
            },
            gTextLoading, 0);
    });
}

void StatsWindow::keyPressEvent(QKeyEvent* e) {
    if (!CloseOnPlainEscape(this, e)) QWidget::keyPressEvent(e);
}

bool StatsWindow::event(QEvent* e) {
    return ChildWindowEvent(this, e, [&] { return QWidget::event(e); }, [this] {
        // A running job may still be writing to FDM_Master1 from its own thread, so the table is
        // closed only when this window has none left.
        if (RunningJobCount(this) == 0) FDM_Master1.close();
    });
}

}  // namespace qv
