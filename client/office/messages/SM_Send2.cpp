/*
 * Composes one message for each usable record selected in another list, lets the user edit them in
 * a grid, and adds them to the send queue. OpenBulkSmsComposer checks the right and sets the
 * source before the dialog runs; the first show then starts a job that fills FDM_Master1. Sending
 * starts a second job that builds batches from that table and posts them. The grid, both jobs and
 * the delete command share FDM_Master1, so the jobs change and read its rows inside Synchronize,
 * while template filling and posting stay on the job's thread.
 */
#include "client/office/messages/SM_Send2.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QProgressBar>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/core/jobs/ChildWindow.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/office/messages/ComposerLogic.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridExport.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/platform/widgets/FormFrame.h"
#include "common/protocol/Methods.h"

namespace qv {

namespace {

constexpr char kRightQueue[] = "0102003";

// Only senddate is read-only. Changes in the other cells go to the table, and the queue request is
// built from the table, so a corrected number or text is what gets queued. The reference fields
// have no column but stay in the rows, and referbillid is part of each request.
std::vector<GridColumnSpec> ComposerColumns() {
    const auto col = [](const char* field, const char16_t* caption, int width, bool readOnly = false) {
        GridColumnSpec c;
        c.field = QString::fromLatin1(field);
        c.caption = QString::fromUtf16(caption);
        c.width = width;
        c.readOnly = readOnly;
        return c;
    };
    return {col("sendqty", u"已发送次数", 100),   col("senddate", u"最近发送时间", 100, true),
            col("houseno", u"门牌号", 130),       col("housename", u"业主姓名", 130),
            col("linkman", u"联系人", 100),       col("phone", u"联系电话", 120),
            col("sendcontent", u"短信内容", 300)};
}

}  // namespace

TFrm_SM_Send2::TFrm_SM_Send2(QWidget* owner)
    : FirstShowDialog(owner, SizableDialogFlags()),
      steps(this) {
    SetUpForm(this, QStringLiteral("Frm_SM_Send2"), QStringLiteral("批量发送短信(严禁使用本软件发送非法短信)"));
    resize(835, 500);
    KeepChildSize(this);

    Panel1 = new QFrame(this);
    Panel1->setFixedHeight(50);
    auto* top = new QHBoxLayout(Panel1);
    top->setContentsMargins(8, 4, 8, 4);
    SpeedButton3 = MakeIconButton(Panel1, "SpeedButton3", QStringLiteral("发送短信"), IconKind::SmsSend, 24);
    SpeedButton2 = MakeIconButton(Panel1, "SpeedButton2", QStringLiteral("导出"), IconKind::DataImport, 24);
    SpBtClose = MakeIconButton(Panel1, "SpBtClose", QStringLiteral("退出"), IconKind::Exit, 24);
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFormat(QStringLiteral("已加入发送队列 %v / %m 条"));
    ProgressBar1->setMinimumWidth(360);
    // Its place is kept while hidden, so that the buttons do not move when a send starts.
    QSizePolicy keep = ProgressBar1->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    ProgressBar1->setSizePolicy(keep);
    ProgressBar1->hide();
    top->addWidget(SpeedButton3);
    top->addSpacing(12);
    top->addWidget(ProgressBar1);
    top->addStretch(1);
    top->addWidget(SpeedButton2);
    top->addWidget(SpBtClose);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGDBTV_M"));
    cxGrid1->setToolTip(QStringLiteral("单击右键更多操作......"));
    // The model shows FDM_Master1 directly rather than a copy, which is why the destructor has to
    // separate the two.
    model_ = new MemTableModel(&FDM_Master1, this);
    cxGrid1->setSourceModel(model_);
    cxGrid1->setCheckBoxSelection(true);
    cxGrid1->setEditable(true);
    cxGrid1->setIndicatorWidth(35);
    cxGrid1->setFooterVisible(false);
    cxGrid1->setAutoColumnWidth(true);
    ApplyGridStyles(cxGrid1);
    cxGrid1->setColumns(ComposerColumns());
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    N8 = new QAction(QStringLiteral("删除"), this);
    N8->setObjectName(QStringLiteral("N8"));
    connect(N8, &QAction::triggered, this, &TFrm_SM_Send2::N8Click);
    connect(cxGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("AutoResfreshPop1"));
        menu.addAction(N8);
        menu.exec(cxGrid1->mapToGlobal(at));
    });

    StackOverBody(this, Panel1, cxGrid1);

    steps.setUseDialogWaitForm(true);
    steps.addTable(&FDM_Master1, cxGrid1);
    steps.setSelectFirstRow([this] {
        if (cxGrid1->rowCount() > 0) SelectFirstGridRow(cxGrid1);
    });
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_SM_Send2::SpeedButton3Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFrm_SM_Send2::SpeedButton2Click);
    connect(SpBtClose, &QToolButton::clicked, this, &QDialog::close);
}

TFrm_SM_Send2::~TFrm_SM_Send2() {
    // The grid goes first, while the model and table it displays still exist; deleting a child
    // also takes it off the dialog's list of children, so it is not deleted twice.
    delete cxGrid1;
    // The model is a child of the dialog and is destroyed by the base class, after the members.
    // Detaching it here keeps it from referring to a table that is already gone.
    model_->detach();
}

void TFrm_SM_Send2::FirstShow() { StartComposeThread(); }

void TFrm_SM_Send2::keyPressEvent(QKeyEvent* e) {
    // QDialog would answer Escape with reject; close takes the same path as the 退出 button, through
    // the close event.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Selected rows are positions in the view, which sorting can make differ from the table, so each
// is mapped with sourceRow first. A row without a key gives 0 instead of being left out, which
// keeps the indexes equal to the positions in the selection.
std::vector<int64_t> TFrm_SM_Send2::SelectedSourceKeys(const char* keyField) const {
    std::vector<int64_t> keys;
    if (!SourceView || !SourceTable) return keys;
    for (int viewRow : SourceView->selectedRows())
        keys.push_back(SourceKeyAt(*SourceTable, SourceView->sourceRow(viewRow), keyField));
    return keys;
}

void TFrm_SM_Send2::SetComposerBusy(bool on, const QString& text) { steps.SetWaiting(on, text, 0); }

void TFrm_SM_Send2::ClearComposerSort() { ClearGridSort(cxGrid1); }

void TFrm_SM_Send2::ShowComposerHint(const QString& text) { ShowHint(text); }

void TFrm_SM_Send2::StartComposeThread() {
    StartJob(this, [this, mode = SendMode] { ComposeSmsRows(mode); });
}

// Loads the sm_smstmp rows, picks template and targets in one step on the main thread, then fills
// the template record by record on the job's thread. Each finished row is added separately, so
// messages already composed are kept if the loop ends early.
void TFrm_SM_Send2::ComposeSmsRows(int mode) {
    RunLoadJob(
        steps,
        [this, mode] {
            GetPackData(FDM_Master1, NHP_Master1, 0, QStringLiteral("sm_smstmp a"), QStringLiteral("*"),
                        QStringLiteral("smstmpid asc"), 1, QString());
            std::vector<ComposerTarget> targets;
            QString templ, lineFormat;
            const auto m = ComposerModeOf(mode);
            // The captures by reference depend on Synchronize returning only after the function
            // has run: targets, templ and lineFormat are used right below.
            Synchronize([&] {
                // Without the server's structure the rows still get the fields they need.
                if (!FDM_Master1.isOpen()) {
                    if (FDM_Master1.fieldIndex("sendcontent") < 0) DefineComposerFields(FDM_Master1);
                    FDM_Master1.open();
                }
                ClearComposerSort();
                // Leaving here keeps templ empty, and the test after this block then ends the job
                // with no message composed.
                if (!m || !SourceTable) return;
                templ = ComposerTemplate(mode);
                lineFormat = SmsSettings::FromSession().lineFormat();
                targets = ComposerTargets(*m, *SourceTable, SelectedSourceKeys(m->keyField));
            });
            if (!m || templ.isEmpty()) return;
            for (const ComposerTarget& t : targets) {
                // Tested before each record, so closing the window stops the remaining template
                // requests.
                if (JobWindowGone()) return;
                // A record the server no longer has (or whose read failed) gives no row: its
                // template would go out unfilled.
                const SmsFilled filled = SM_ReplaceSmsTemplateRecord(mode, static_cast<int>(t.id), templ, lineFormat);
                if (!filled.record || filled.text.isEmpty()) continue;
                Synchronize([&] { AddComposerRow(FDM_Master1, *m, t.position, t.phone, filled.text, *filled.record); });
            }
        },
        gTextLoading, 0);
}

void TFrm_SM_Send2::SpeedButton3Click() {
    // Ends an open cell edit before the table is looked at, so that the text being typed can be
    // part of what is queued.
    cxGrid1->finishEditing();
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty()) {
        ShowHint(QStringLiteral("当前无短信！"));
        return;
    }
    if (!ShowQuestion(QStringLiteral("是否确定全部加入短信发送队列？"))) return;
    StartQueueSmsThread();
}

void TFrm_SM_Send2::StartQueueSmsThread() {
    // The mode and the two session ids are copied when the job is created, so a later change of
    // the globals cannot mix accounts within one send.
    StartJob(this, [this, mode = SendMode, account = gAccountId, op = gOperatorId] { QueueSmsRows(mode, account, op); });
}

// With 20 of 50 messages queued the bar reads 已加入发送队列 20 / 50 条. A total of 0 would turn it into
// Qt's endless busy bar, but SpeedButton3Click does not start a send for an empty table.
void TFrm_SM_Send2::ShowQueueProgress(int queued, int total) {
    ProgressBar1->setRange(0, total);
    ProgressBar1->setValue(queued);
    ProgressBar1->show();
}

// Builds all batches before posting the first, so the requests no longer depend on the table. The
// outcome supplies the text to show, the number of messages queued, and, through a message that is
// not empty, the sign that the queue stopped early.
void TFrm_SM_Send2::QueueSmsRows(int mode, int accountId, int operatorId) {
    QString msg = QStringLiteral("加入发送队列失败！");
    int queued = 0;
    bool stopped = false;
    try {
        Synchronize([this] { SetComposerBusy(true, gTextSaving); });
        std::vector<SmsBatch> batches;
        Synchronize([&] {
            // Read on the main thread because the grid displays the same table.
            batches = BuildComposerQueueBatches(FDM_Master1, mode, accountId, operatorId);
            ShowQueueProgress(0, FDM_Master1.recordCount());
        });
        const SmsQueueOutcome out = PostSmsBatches(NHP_Edit1, batches, [this](int done, int all) {
            Synchronize([this, done, all] { ShowQueueProgress(done, all); });
        });
        msg = SmsQueueResultText(out);
        queued = out.queued;
        stopped = !out.message.isEmpty();
    } catch (...) {
        msg = QStringLiteral("加入发送队列失败！");
    }
    Synchronize([this, queued, stopped] {
        // After a queue that stopped half-way the rows queued leave the list (they are the
        // first rows of the table), so that another send queues only the rest.
        if (stopped && queued > 0) {
            FDM_Master1.beginUpdate();
            // Batches are built from row 0 upward, so 3 queued messages are rows 0 to 2. They are
            // removed as 2, 1, 0, since removing a lower row first would shift the ones still to
            // go.
            for (int r = queued - 1; r >= 0; --r)
                if (FDM_Master1.moveTo(r)) FDM_Master1.remove();
            FDM_Master1.endUpdate();
        }
        ProgressBar1->hide();
        SetComposerBusy(false, QString());
    });
    // Shown in a separate step, after the wait has ended and the progress bar is hidden.
    Synchronize([this, msg] { ShowComposerHint(msg); });
}

void TFrm_SM_Send2::SpeedButton2Click() { ExportGridData(this, cxGrid1); }

void TFrm_SM_Send2::N8Click() {
    if (!FDM_Master1.isOpen() || FDM_Master1.isEmpty()) return;
    if (!ShowQuestion(QStringLiteral("是否确定删除？"))) return;
    cxGrid1->finishEditing();
    std::vector<int> rows;
    // The selection is turned into table rows before it is cleared, as it could not be read
    // afterwards.
    for (int viewRow : cxGrid1->selectedRows()) rows.push_back(cxGrid1->sourceRow(viewRow));
    // Highest row first: for rows 1, 4 and 2 the order is 4, 2, 1, and no removal changes the
    // number of a row still waiting.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    cxGrid1->clearSelection();
    try {
        FDM_Master1.beginUpdate();
        for (int row : rows) {
            if (row < 0 || !FDM_Master1.moveTo(row)) continue;
            FDM_Master1.remove();
        }
    } catch (...) {
        // The rows deleted so far stay deleted.
    }
    // Stands after the catch so that the grid's updates resume even when a removal throws.
    FDM_Master1.endUpdate();
}

// A missing right is explained to the user, while a missing or empty source list just returns. The
// view and the table remain the caller's and must exist until exec returns, because the compose
// job reads the selection from them.
void OpenBulkSmsComposer(QWidget* parent, DataGrid* sourceView, MemTable* sourceTable, int sendMode) {
    const RightsSession session{gRoleName, gRightDetail, gDepartmentId};
    if (!HasRight(session, QString::fromLatin1(kRightQueue))) {
        ShowHint(RightRefusalText(QString::fromLatin1(kRightQueue)));
        return;
    }
    if (!sourceView || !sourceTable || sourceView->rowCount() == 0) return;
    QPointer<TFrm_SM_Send2> dlg = new TFrm_SM_Send2(parent);
    // These three must be set before exec, since the first show starts composing from them.
    dlg->SendMode = sendMode;
    dlg->SourceView = sourceView;
    dlg->SourceTable = sourceTable;
    dlg->exec();
    delete dlg.data();
}

}  // namespace qv
