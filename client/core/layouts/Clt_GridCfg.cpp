/*
 * Runs a modal dialog in which one grid's column settings are edited in a memory table and then
 * saved, reset or copied to other staff. A button handler on the main thread asks what it must and
 * starts a job; the job makes the request and brings its result back through Synchronize.
 * FDM_Master1 is the shared centre: loading fills it, the grid edits it through model_, and saving
 * reads it. GridName must be set before the dialog is shown, since the first show already starts a
 * load. A successful restore ends by starting the same load again.
 */
#include "client/core/layouts/Clt_GridCfg.h"

#include <QApplication>
#include <QPointer>
#include <QShowEvent>

#include "client/core/session/Clt_DM2.h"
#include "client/core/staffpicker/Clt_StaffSelect1.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/core/layouts/GridCfgRequests.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/core/layouts/GridLayouts.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/model/MemTableModel.h"
#include "client/core/rights/Rights.h"
#include "client/core/text/TextUtils.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

namespace {

constexpr char kRightGridCfg[] = "0102603";

std::vector<GridColumnSpec> EditorColumns() {
    auto col = [](const char* field, const QString& caption, int width, EditorKind kind, bool ro) {
        GridColumnSpec c;
        c.field = QString::fromLatin1(field);
        c.caption = caption;
        c.width = width;
        c.editor = kind;
        c.readOnly = ro;
        return c;
    };
    std::vector<GridColumnSpec> cols{
        col("d_colcaption", QStringLiteral("系统列名"), 120, EditorKind::Text, true),
        col("m_colcaption", QStringLiteral("自定义列名"), 120, EditorKind::Text, false),
        col("m_colwidth", QStringLiteral("自定义列宽"), 90, EditorKind::Text, false),
        col("m_colno", QStringLiteral("自定义顺序"), 90, EditorKind::Text, false),
        col("m_showflag", QStringLiteral("显示列"), 70, EditorKind::CheckBox, false),
    };
    // The display order follows the list above, 0 to 4, so moving an entry there moves its column.
    for (size_t i = 0; i < cols.size(); ++i) cols[i].order = static_cast<int>(i);
    return cols;
}

QPushButton* GreenFlatButton(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFlat(true);
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: #008000; border: 1px solid transparent; padding: 2px; }"
                                    "QPushButton:hover { border: 1px solid #8cb48c; background: #eef7ee; }"));
    return b;
}

QStringList PickWithStaffSelect(QWidget* owner) {
    // exec() runs its own event loop, in which the owner may be destroyed and take the picker with
    // it. The QPointer then turns null, the result stays empty and the delete does nothing.
    QPointer<TFrm_Clt_StaffSelect1> picker = new TFrm_Clt_StaffSelect1(owner);
    picker->SelectMode = 2;  // staff who may log in, without the operator himself
    picker->exec();
    QStringList ids;
    if (picker && picker->Confirmed == 1) ids = picker->CheckedStaffIds();
    delete picker.data();
    return ids;
}

}  // namespace

TFrm_Clt_GridCfg::TFrm_Clt_GridCfg(QWidget* owner)
    : FirstShowDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      steps(this) {
    SetUpForm(this, QStringLiteral("Frm_Clt_GridCfg"), QStringLiteral("表格列配置"));
    setFixedSize(692, 434);

    // The commands and jobs call these members rather than the boxes directly, so a replacement
    // set after construction takes effect for every question, message and staff pick of the
    // dialog.
    AskQuestion = [](const QString& q) { return ShowQuestion(q); };
    Inform = [](const QString& t) { ShowHint(t); };
    PickStaff = PickWithStaffSelect;

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setGeometry(9, 9, 560, 416);
    // The model works on FDM_Master1 by address and does not own it; the destructor depends on
    // this.
    model_ = new MemTableModel(&FDM_Master1, this);
    cxGrid1->setSourceModel(model_);
    cxGrid1->setEditable(true);
    cxGrid1->setAllowAppend(false);
    cxGrid1->setSortingEnabled(false);
    cxGrid1->setFooterVisible(false);
    cxGrid1->setIndicatorWidth(35);
    ApplyGridStyles(cxGrid1);
    cxGrid1->setColumns(EditorColumns());

    SpeedButton7 = GreenFlatButton(QStringLiteral("恢复默认列配置"), this);
    SpeedButton7->setObjectName(QStringLiteral("SpeedButton7"));
    SpeedButton7->setGeometry(576, 9, 108, 26);
    SpeedButton6 = GreenFlatButton(QStringLiteral("复制操作员列配置"), this);
    SpeedButton6->setObjectName(QStringLiteral("SpeedButton6"));
    SpeedButton6->setGeometry(576, 41, 108, 26);
    BitBtn1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(584, 354, 100, 30);
    // Push buttons in a QDialog are auto-default, so Enter pressed while working in the grid could
    // otherwise trigger a save or close the window.
    BitBtn1->setAutoDefault(false);
    BitBtn3 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setGeometry(584, 394, 100, 30);
    BitBtn3->setAutoDefault(false);

    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_GridCfg::SaveClick);
    connect(SpeedButton7, &QPushButton::clicked, this, &TFrm_Clt_GridCfg::RestoreClick);
    connect(SpeedButton6, &QPushButton::clicked, this, &TFrm_Clt_GridCfg::CopyClick);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);

    steps.addTable(&FDM_Master1, cxGrid1);
    // An empty table has no first row to select, hence the check on the row count.
    steps.setSelectFirstRow([this] {
        if (cxGrid1->rowCount() > 0) SelectFirstGridRow(cxGrid1);
    });
}

// Members such as FDM_Master1 are destroyed before the QObject base deletes the child widgets. The
// grid therefore goes first, while its model and table still exist, and the model is then cut off
// from the table it will outlive.
TFrm_Clt_GridCfg::~TFrm_Clt_GridCfg() {
    delete cxGrid1;
    model_->detach();
}

void TFrm_Clt_GridCfg::FirstShow() {
    CentreOnScreen();
    StartLoadJob();
}

// ---- commands ----

void TFrm_Clt_GridCfg::SaveClick() {
    StartSaveJob();
    Changed = 1;
}

void TFrm_Clt_GridCfg::RestoreClick() {
    if (!AskQuestion(QStringLiteral("是否确定恢复默认列配置？"))) return;
    StartRestoreJob();
    Changed = 1;
}

void TFrm_Clt_GridCfg::CopyClick() {
    if (!AskQuestion(QStringLiteral("复制操作员列配置将删除原有操作员的列配置，是否继续？"))) return;
    // Emptied before the picker opens, so the list holds no earlier choice while it is up. A
    // cancelled pick returns an empty list and no job starts.
    CopyStaffIds.clear();
    CopyStaffIds = PickStaff(this);
    // Changed is left alone: a copy writes to the picked staff and not to the layout the operator
    // sees.
    if (!CopyStaffIds.isEmpty()) StartCopyJob();
}

// ---- jobs ----

void TFrm_Clt_GridCfg::Waiting(bool on, const QString& text) {
    // Jobs call this from their own thread, while the waiting display belongs to the main thread.
    Synchronize([this, on, text] { steps.SetWaiting(on, text, 0); });
}

void TFrm_Clt_GridCfg::PostPendingEdit() {
    // A cell still being typed in is taken first (the focus leaves its editor), then the row.
    if (QWidget* fw = QApplication::focusWidget(); fw && cxGrid1->isAncestorOf(fw)) cxGrid1->setFocus();
    if (FDM_Master1.state() == TableState::Edit || FDM_Master1.state() == TableState::Insert) {
        try {
            FDM_Master1.post();
        } catch (...) {
            // A row the table refuses is given up, and the command goes on with the values stored
            // before the edit.
            FDM_Master1.cancel();
        }
    }
}

void TFrm_Clt_GridCfg::StartLoadJob() {
    // The grid name is captured by value, so the job works on its own copy even if GridName
    // changes meanwhile. The other starters do the same.
    StartJob(this, [this, grid = GridName] { LoadJob(grid); });
}

void TFrm_Clt_GridCfg::StartSaveJob() {
    // The edit must be in the table before the job starts, because SaveJob builds its request from
    // the stored rows.
    PostPendingEdit();
    StartJob(this, [this, grid = GridName] { SaveJob(grid); });
}

void TFrm_Clt_GridCfg::StartRestoreJob() {
    // A successful restore reloads FDM_Master1, so no row may be left in edit state.
    PostPendingEdit();
    StartJob(this, [this, grid = GridName] { RestoreJob(grid); });
}

void TFrm_Clt_GridCfg::StartCopyJob() {
    StartJob(this, [this, grid = GridName, ids = CopyStaffIds] { CopyJob(grid, ids); });
}

// Moves the loaded rows from the shared table of Clt_DM1 into the dialog's own one. If the load
// left the shared table closed, the own table is closed too, and PostColumnConfig then refuses to
// save instead of sending an empty layout.
void TFrm_Clt_GridCfg::CopyLoadedRows() {
    MemTable& loaded = Clt_DM1->FDM_GridCfg;
    if (loaded.isOpen()) {
        FDM_Master1.copyFrom(loaded);
        // Fields are made writable here so that the grid can edit them; the system caption stays
        // protected by its column's readOnly flag.
        SetFieldsReadOnly(FDM_Master1, false);
    } else {
        FDM_Master1.close();
    }
    // The shared table serves only as a hand-over point and is closed once its rows are taken.
    loaded.close();
}

void TFrm_Clt_GridCfg::LoadJob(const QString& grid) {
    try {
        Waiting(true, gTextLoading);
        // The inner try keeps a failed load from skipping the Waiting(false) below, which would
        // leave the waiting display on. The outer one keeps exceptions from leaving the job. The
        // other jobs are built the same way.
        try {
            if (Clt_DM1) {
                // The lock covers both the load and the hand-over, so another holder of it cannot
                // refill the shared table between the two.
                SharedPairLock lock(Clt_DM1->Lock_GridCfg);
                LoadGridCfg(grid, false);
                Synchronize([this] { CopyLoadedRows(); });
            }
        } catch (...) {
        }
        Waiting(false, QString());
    } catch (...) {
    }
}

void TFrm_Clt_GridCfg::SaveJob(const QString& grid) {
    try {
        Waiting(true, gTextSaving);
        QString result;
        try {
            result = PostColumnConfig(NHP_Edit1, FDM_Master1, grid);
        } catch (...) {
            result = QStringLiteral("保存失败！");
        }
        // The waiting display ends before the result is shown, because the message box is modal
        // and would otherwise open over it.
        Waiting(false, QString());
        Synchronize([this, result] {
            // An empty result or "no" means success; any other text is shown to the operator as it
            // came.
            if (IsFailureResult(result)) {
                Inform(result);
                return;
            }
            Changed = 1;
            Inform(QStringLiteral("保存成功！"));
        });
    } catch (...) {
    }
}

void TFrm_Clt_GridCfg::RestoreJob(const QString& grid) {
    try {
        Waiting(true, QStringLiteral("正在恢复默认列配置，请稍候......"));
        QString result;
        try {
            result = PostRestoreDefaults(NHP_Edit1, grid);
        } catch (...) {
            result = QStringLiteral("删除失败！");
        }
        Waiting(false, QString());
        Synchronize([this, result] {
            if (IsFailureResult(result)) {
                Inform(result);  // the rows stay as they were
                return;
            }
            // Runs in the synchronised step, so the new load job is started from the main thread
            // like the first one.
            StartLoadJob();  // now without rows of the operator: the local defaults
        });
    } catch (...) {
    }
}

void TFrm_Clt_GridCfg::CopyJob(const QString& grid, const QStringList& ids) {
    try {
        Waiting(true, QStringLiteral("正在复制数据，请稍候......"));
        QString result;
        try {
            // Uses the job's own list of ids; the member list is cleared only in the synchronised
            // step below.
            result = PostColumnCopy(NHP_Edit1, grid, ids);
        } catch (...) {
            result = QStringLiteral("复制失败！");
        }
        Waiting(false, QString());
        Synchronize([this, result] {
            CopyStaffIds.clear();
            Inform(IsFailureResult(result) ? result : QStringLiteral("复制成功！"));
        });
    } catch (...) {
    }
}

// ---- opening ----

int OpenGridColCfgWindow(const QString& gridName) {
    const RightsSession session{gRoleName, gRightDetail, gDepartmentId};
    if (!HasRight(session, QString::fromLatin1(kRightGridCfg))) {
        ShowHint(RightRefusalText(QString::fromLatin1(kRightGridCfg), RefusalMenuPath::StaffDirectory));
        return 0;
    }
    QPointer<TFrm_Clt_GridCfg> w = new TFrm_Clt_GridCfg(nullptr);
    w->GridName = gridName;
    w->exec();
    // Changed has to be read before the window is deleted; if the window is already gone the
    // answer is 0.
    const int changed = w ? w->Changed : 0;
    delete w.data();
    return changed;
}

// Must run before the column settings command is used, since the hook is what leads that command
// to this window.
void RegisterGridColCfgEditor() { SetGridColCfgHook(OpenGridColCfgWindow); }

}  // namespace qv
