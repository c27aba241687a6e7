/*
 * Shows the log entries of one record in a modal, read-only grid that can be exported. ShowOpLog
 * sets the record id and flag, and the first display starts a job that loads the rows into
 * FDM_Master1. The grid sees that table through model_, and steps ties table and grid to the load.
 * Because job and window share the table, closing and destruction follow a fixed order.
 */
#include "client/core/oplog/Clt_OpLog.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/grid/GridExport.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/core/jobs/ChildWindow.h"
#include "client/core/jobs/Jobs.h"
#include "client/platform/model/MemTableModel.h"
#include "client/core/oplog/OpLogLogic.h"
#include "client/core/requests/Requests.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

TFrm_Clt_OpLog::TFrm_Clt_OpLog(QWidget* owner)
    : FirstShowDialog(owner, SizableDialogFlags()),
      steps(this) {
    SetUpForm(this, QStringLiteral("Frm_Clt_OpLog"), QStringLiteral("操作日志"));
    resize(835, 500);
    KeepChildSize(this);

    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(50);
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(8, 4, 8, 4);
    auto button = [this](const char* name, const QString& text, IconKind icon) {
        return MakeIconButton(Panel1, name, text, icon, 24);
    };
    SpBtAdd = button("SpBtAdd", QStringLiteral("导出"), IconKind::DataImport);
    SpBtClose = button("SpBtClose", QStringLiteral("退出"), IconKind::Exit);
    top->addWidget(SpBtAdd);
    top->addStretch(1);
    top->addWidget(SpBtClose);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
    model_ = new MemTableModel(&FDM_Master1, this);
    cxGrid1->setSourceModel(model_);
    cxGrid1->setCheckBoxSelection(true);
    cxGrid1->setEditable(false);
    // Room for the selection box beside "序号".
    cxGrid1->setIndicatorWidth(56);
    cxGrid1->setFooterVisible(false);
    ApplyGridStyles(cxGrid1);
    cxGrid1->setImages(std::vector<QPixmap>(BillSourcePictures().begin(), BillSourcePictures().end()));
    cxGrid1->setColumns(OpLogColumns());
    // Without this policy Qt does not emit customContextMenuRequested, and the export menu would
    // not open.
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // exec() blocks until the menu closes, so a menu on the stack lives long enough. The
        // position arrives in widget coordinates and has to be mapped to the screen.
        QMenu menu(this);
        menu.addAction(QStringLiteral("导出"), this, [this] { ExportGridData(this, cxGrid1); });
        menu.exec(cxGrid1->mapToGlobal(at));
    });

    StackOverBody(this, Panel1, cxGrid1);

    steps.addTable(&FDM_Master1, cxGrid1);
    steps.setSelectFirstRow([this] {
        if (cxGrid1->rowCount() > 0) SelectFirstGridRow(cxGrid1);
    });
    connect(SpBtAdd, &QToolButton::clicked, this, [this] { ExportGridData(this, cxGrid1); });
    connect(SpBtClose, &QToolButton::clicked, this, &QDialog::close);
}

TFrm_Clt_OpLog::~TFrm_Clt_OpLog() {
    // The grid goes first, while the model it shows still exists. model_ is a child of the dialog,
    // so Qt destroys it only in the base destructor, after the dialog's own members; it is
    // therefore detached here.
    delete cxGrid1;
    model_->detach();
}

void TFrm_Clt_OpLog::FirstShow() { StartLoadJob(); }

void TFrm_Clt_OpLog::closeEvent(QCloseEvent* e) {
    QDialog::closeEvent(e);
    // The base handler runs first because it may refuse the close. While a job is still running
    // the table stays open, since that job may be filling it.
    if (e->isAccepted() && RunningJobCount(this) == 0) FDM_Master1.close();
}

void TFrm_Clt_OpLog::StartLoadJob() {
    // The id and flag are copied into the lambda before the job starts, so the job does not read
    // the window's fields while it runs.
    StartJob(this, [this, id = RecordId, flag = LogFlag] { LoadJob(id, flag); });
}

void TFrm_Clt_OpLog::LoadJob(int id, int flag) {
    RunLoadJob(steps, [this, id, flag] {
        // The read runs on the job's thread; only the sort reset touches a widget and is therefore
        // handed to the main thread.
        GetPackData(FDM_Master1, NHP_Master1, 0, QString::fromLatin1(kOpLogView), QStringLiteral("*"),
                    QString::fromLatin1(kOpLogSort), 1, OpLogCondition(id, flag));
        // The rows stand in the server's order.
        Synchronize([this] { ClearGridSort(cxGrid1); });
    });
}

void ShowOpLog(int id, int logflag) {
    // exec() runs an event loop in which the dialog could be deleted. The QPointer would then be
    // null, and the delete below does nothing.
    QPointer<TFrm_Clt_OpLog> w = new TFrm_Clt_OpLog(nullptr);
    // Id and flag must be set before exec(), because showing the window starts the load with them.
    w->RecordId = id;
    w->LogFlag = logflag;
    w->exec();
    delete w.data();
}

}  // namespace qv
