// The receipt entry frame: construction, InitBillForm and its three jobs,
// the new-receipt defaults, the line columns and the totals.
#include "client/receipts/entry/SS_SaleInfo1.h"

#include <QCoreApplication>
#include <QDate>
#include <QMdiSubWindow>

#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/layouts/GridLayouts.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Clt_DM2.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/platform/localdb/PrintCfg.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DateBox.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/receipts/copy/EntryPlan.h"
#include "client/receipts/hooks/ReceiptHooks.h"
#include "client/receipts/logic/BillSaveRequest.h"
#include "client/receipts/logic/LineComputation.h"
#include "client/receipts/logic/ReceiptFields.h"
#include "client/receipts/logic/ReceiptReads.h"
#include "client/receipts/logic/TierSource.h"

namespace qv {

void SetTextColour(QWidget* w, const QColor& c);  // SS_SaleInfo1Layout.cpp

namespace {

// Shared by all entry frames and empty until SetCopyCallbacks is called, which is why the jobs
// test them before calling.
TFrm_SS_SaleInfo1::SourceCallback s_fillHeader, s_copyLines;

const QString kLinesLayout = QStringLiteral("收据查询明细1");

// Red (or grey) text, or the palette's own colours again.
void Mark(QWidget* w, bool on, const QColor& colour) {
    if (on)
        SetTextColour(w, colour);
    else
        w->setPalette(QPalette());
}

}  // namespace

// Built from the globals at each call, so a later change of role or department is seen.
RightsSession EntrySession() { return {gRoleName, gRightDetail, gDepartmentId}; }

void TFrm_SS_SaleInfo1::SetCopyCallbacks(SourceCallback fillHeader, SourceCallback copyLines) {
    s_fillHeader = std::move(fillHeader);
    s_copyLines = std::move(copyLines);
}

TFrm_SS_SaleInfo1::TFrm_SS_SaleInfo1(QWidget* host) : QFrame(host) {
    setObjectName(QStringLiteral("Frm_SS_SaleInfo1"));
    BuildHeader();
    BuildLines();
    BuildTotals();
    BuildBottom();
    BuildMenu();
    // The tier source works on the shared data module when there is one, otherwise on the client,
    // table and lock this frame owns.
    if (Clt_DM1)
        tiers_ = std::make_unique<ServerTierSource>(*Clt_DM1);
    else
        tiers_ = std::make_unique<ServerTierSource>(tierHttp_, tierTable_, tierLock_);
    // The host window: a close while a job runs then also takes the shared wait window away.
    steps_ = std::make_unique<TWaitSteps>(JobWindow());
    steps_->addTable(&FDM_Detail1, cxGrid2);
    // The inputs are gathered at each post, not once here, so a line is computed with the area,
    // floor and settings that hold at that moment.
    FDM_Detail1.beforePost = [this](MemTable& t) {
        LineInputs in;
        in.areaText = Edit8->text();
        in.floorText = Edit6->text();
        in.amountDecimals = gAmountDecimals;
        in.endDateOffsetDays = gEndDateOffsetDays;
        in.amountUnit = gAmountUnit;
        ComputeReceiptLine(t, in, *tiers_);
    };
    // Totals are taken after the post, when the table already holds the computed line.
    FDM_Detail1.afterPost = [this](MemTable&) { RecalcTotals(); };
    ApplyGridStyles(cxGrid2);
    ConnectPickers();
    ConnectAmounts();
    StartLabelCfgThread();
}

// The wait keeps processing events, because the jobs hand steps to this thread and could not end
// if it simply blocked. User input is held back meanwhile.
TFrm_SS_SaleInfo1::~TFrm_SS_SaleInfo1() {
    // The jobs use the frame's tables and clients: they end first.
    if (QWidget* w = JobWindow())
        while (RunningJobCount(w) > 0)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    // Both hooks capture this frame, so they are removed before its members go away.
    FDM_Detail1.beforePost = nullptr;
    FDM_Detail1.afterPost = nullptr;
    model_->detach();
}

// The host window owns the jobs: its close waits for them.
QWidget* TFrm_SS_SaleInfo1::JobWindow() const { return parentWidget() ? parentWidget() : const_cast<TFrm_SS_SaleInfo1*>(this); }

// ---------------------------------------------------------------- start

void TFrm_SS_SaleInfo1::InitBillForm() {
    // Tiers are read afresh for each start, so a restarted frame does not compute with those of
    // the previous receipt.
    tiers_->DropCache();
    // With a source the two jobs copy at the same time: a header copied after
    // the lines would leave the source's stored totals over the recomputed
    // lines, so the totals are recalculated once both jobs have ended.
    ++startGeneration_;
    // The generation has just been raised, so a job of an earlier start that ends late cannot
    // count for this one. The hand-over ids are looked at here, before the two jobs' start
    // functions clear them. The count is 2 even if only one of the lists has an entry, since both
    // jobs report their end; 0 means no recalculation is due.
    prefillJobsLeft_ =
        EditMode == 0 && (!HeaderHandOverReads().empty() || !LinesHandOverReads().empty()) ? 2 : 0;
    const bool mayPrint = HasRight(EntrySession(), QStringLiteral("0101411"));
    CheckBox1->setEnabled(mayPrint);
    // Without the print right the box is unticked as well as disabled, whatever the default says.
    CheckBox1->setChecked(mayPrint && gDefaultPrint);
    DateTimePicker1->setEnabled(gEditBillDate);
    Mark(Label2, !gEditBillDate, Qt::gray);
    Edit1->setReadOnly(!gEditBillCode);
    Mark(Edit1, !gEditBillCode, Qt::gray);
    Mark(Label3, !gEditBillCode, Qt::gray);
    Mark(Box_Department, gLimitDepartment, Qt::red);
    Mark(Label18, gLimitDepartment, Qt::red);
    Mark(Box_SKFS, gLimitChargeType, Qt::red);
    Mark(Label8, gLimitChargeType, Qt::red);
    Mark(Box_Section, gLimitSection, Qt::red);
    Mark(Label17, gLimitSection, Qt::red);
    SpdBillCnt->setEnabled(OwnerHistoryAvailable());
    if (EditMode != 0) {
        StartLoadBillThread();
    } else {
        // This has to happen before StartLinesThread below, which copies SaleId for its read;
        // otherwise the lines of the previous receipt would be asked for again.
        SaleId = 0;
        // Every new or copied receipt is saved under a key of its own.
        SaveKey = NewGuidString();
        LockDown(false);
        for (QWidget* w : std::initializer_list<QWidget*>{Label29, BoxPrintStyle, CheckBox1, BitBtn4}) w->show();
        StartNewBillThread();
    }
    StartLinesThread();
}

// Keeps the menu actions, the buttons and the grid in step, and remembers the state for
// LinesEditable. N1 also depends on GridColCfgAvailable, so unlocking does not necessarily enable
// it.
void TFrm_SS_SaleInfo1::LockDown(bool locked) {
    locked_ = locked;
    for (QAction* a : {N3, N4, N5, N11, N13}) a->setEnabled(!locked);
    N1->setEnabled(!locked && GridColCfgAvailable());
    SpBtAdd->setEnabled(!locked);
    SpBtDelete->setEnabled(!locked);
    cxGrid2->setEditable(!locked);
    cxGrid2->setAllowAppend(!locked);
}

// The loading flag is needed besides the lock: while the lines job runs, the table is closed and
// filled again, and an edit made then would be lost or mixed into the load.
bool TFrm_SS_SaleInfo1::LinesEditable() const { return !locked_ && !linesLoading_ && FDM_Detail1.isOpen(); }

void TFrm_SS_SaleInfo1::StartLoadBillThread() {
    // The job gets its own copy of the id, so a later change of SaleId does not alter a read under
    // way.
    const int id = SaleId;
    HeaderReady = false;
    StartJob(JobWindow(), [this, id] {
        Synchronize([this] {
            AID_Cmmon->show();
            AID_Cmmon->setBusy(true);
        });
        try {
            const ReceiptRead r = ReceiptEntryHeaderRead(id);
            GetPackData(FDM_Master1, NHP_Master1, 0, r.table, QStringLiteral("*"), r.sort, 1, r.condition);
            // The read runs in the job, but the fill touches widgets and is therefore handed over
            // through Synchronize.
            Synchronize([this] { FillBillHeader(); });
        } catch (...) {
            // The header stays as it was; the indicator goes off below.
        }
        Synchronize([this] {
            AID_Cmmon->setBusy(false);
            AID_Cmmon->hide();
        });
    });
}

void TFrm_SS_SaleInfo1::FillBillHeader() {
    // A new receipt gets its header from ResetBillHeader; stored values must not be written over
    // it.
    if (EditMode == 0) return;
    const MemTable& t = FDM_Master1;
    const bool read = t.isOpen() && !t.isEmpty();
    if (read) {
        auto text = [&t](const char* f) { return RowText(t, f); };
        DateTimePicker1->setDateText(RowDateText(t, "billdate"));
        Edit1->setText(text("billcode"));
        EditOP->setText(text("by_op"));
        Box_House->setChoice(text("by_houseno"), RowInt(t, "houseid"));
        Edit_Company->setText(text("by_housename"));
        Edit5->setText(text("linkman"));
        Edit3->setText(text("phone"));
        Edit9->setText(text("by_housestatus"));
        Edit8->setText(text("by_marea"));
        Edit17->setText(text("by_units"));
        Edit6->setText(text("by_floors"));
        Box_ZG->setChoice(text("by_zg"), RowInt(t, "zgid"));
        Box_KJ->setChoice(text("by_kj"), RowInt(t, "kjid"));
        Box_SKR->setChoice(text("by_skr"), RowInt(t, "skrid"));
        Box_YWY->setChoice(text("by_ywy"), RowInt(t, "ywyid"));
        Box_Department->setChoice(text("by_department"), RowInt(t, "departmentid"));
        Box_SKFS->setChoice(text("by_chargetype"), RowInt(t, "chargetypeid"));
        Box_Section->setChoice(text("by_section"), RowInt(t, "sectionid"));
        Edit2->setEditText(text("m_remark"));
        const std::pair<QLineEdit*, const char*> amounts[] = {
            {Edit18, "by_t_qkamt"}, {Edit4, "by_t_yjamt"}, {Edit7, "by_t_ysamt"}, {Edit20, "xm_amt"},
            {Edit19, "bj_amt"},     {Edit10, "zn_amt"},    {Edit11, "t_amt"},     {Edit12, "dk_amt"},
            {Edit13, "yh_amt"},     {Edit14, "ys_amt"},    {Edit15, "ss_amt"}};
        // The flag makes AmountEditChanged return at once. Without it, setting one amount could
        // recalculate the totals from lines that are still loading and replace stored figures in
        // Edit20, Edit11 and Edit14.
        settingAmount_ = true;
        for (const auto& [edit, field] : amounts) edit->setText(text(field));
        settingAmount_ = false;
    }
    // A receipt that could not be read cannot be saved either.
    const bool savable = ViewOnly == 0 && read && RowInt(t, "billstate") == 0;
    // View-only mode, a missing row or a billstate other than 0 turns saving off. LockDown below
    // gets the same answer, so the lines of a receipt that cannot be saved cannot be changed
    // either.
    BitBtn1->setEnabled(savable);
    for (QWidget* w : std::initializer_list<QWidget*>{Label29, BoxPrintStyle, CheckBox1, BitBtn4}) w->hide();
    BitBtn1->setText(QStringLiteral("保存(&S)"));
    Box_House->setEnabled(false);
    // Not BitBtn1->isEnabled(): the lines job may have the whole frame disabled just now.
    LockDown(!savable);
    // Set last, so that typed amounts count as changes only once the loaded values are in place.
    HeaderReady = true;
}

void TFrm_SS_SaleInfo1::StartNewBillThread() {
    // The hand-over is this start's: taken now, so a later start cannot take it twice.
    const std::vector<HandOverRead> reads = HeaderHandOverReads();
    ResetHeaderHandOver();
    HeaderReady = false;
    // The reads and the generation are captured by value, because the job goes on after this
    // function has returned.
    StartJob(JobWindow(), [this, reads, generation = startGeneration_] {
        Synchronize([this] {
            AID_Cmmon->show();
            AID_Cmmon->setBusy(true);
        });
        try {
            // The defaults go in before any source, so a source overwrites what it supplies and
            // the rest keeps its default.
            Synchronize([this] { ResetBillHeader(QString::fromUtf16(kDefaultBillCode)); });
            for (const HandOverRead& r : reads) {
                GetPackData(FDM_CopyData_M, NHP_CopyData_M, 0, r.view, QStringLiteral("*"), r.sort, 1, r.condition);
                // Using the row and closing the table belong to one step: the next read loads into
                // the same table and must not start before this row has been used.
                Synchronize([this, type = r.sourceType] {
                    if (s_fillHeader) s_fillHeader(*this, type);
                    FDM_CopyData_M.close();
                });
            }
        } catch (...) {
            // What was filled stays.
        }
        // This stands outside the try block, so a failed read also reports its end. Otherwise the
        // count would stay above 0 and the totals would not be recalculated.
        Synchronize([this, generation] {
            AID_Cmmon->setBusy(false);
            AID_Cmmon->hide();
            PrefillJobEnded(generation);
        });
    });
}

void TFrm_SS_SaleInfo1::ResetBillHeader(const QString& billCode) {
    NewBillHeader h = NewBillHeaderFromSession();
    DateTimePicker1->setDate(QDate::currentDate());
    Edit1->setText(billCode);
    EditOP->setText(h.opName);
    // FillBillHeader disables this box for a stored receipt; a new one needs a house to be chosen.
    Box_House->setEnabled(true);
    Box_House->clearChoice();
    for (QLineEdit* e : {Edit_Company, Edit5, Edit3, Edit9}) e->clear();
    Edit2->setEditText(QString());
    Edit8->setText(h.area);
    Edit17->setText(h.unit);
    Edit6->setText(h.floor);
    Box_ZG->setChoice(h.supervisor.text, h.supervisor.id);
    Box_KJ->setChoice(h.accountant.text, h.accountant.id);
    Box_SKR->setChoice(h.cashier.text, h.cashier.id);
    Box_YWY->clearChoice();
    Box_Department->setChoice(h.department.text, h.department.id);
    Box_SKFS->setChoice(h.chargeType.text, h.chargeType.id);
    Box_Section->setChoice(h.section.text, h.section.id);
    // The same guard as in FillBillHeader: zeroing the amounts one by one must not start a
    // recalculation for each of them.
    settingAmount_ = true;
    for (QLineEdit* e : {Edit18, Edit4, Edit7, Edit20, Edit19, Edit10, Edit11, Edit12, Edit13, Edit14, Edit15})
        e->setText(h.amount);
    settingAmount_ = false;
    FillPrintStyles();
    // This comes before the hand-over sources are applied, so a source's fill already meets a
    // header that counts as ready.
    HeaderReady = true;
}

void TFrm_SS_SaleInfo1::FillPrintStyles() {
    BoxPrintStyle->clear();
    std::vector<PrintCfgRow> rows;
    // Styles that cannot be read leave the box without them.
    if (Clt_DM1 && Clt_DM1->Con_Print) (void)ReadPrintCfgPickList(*Clt_DM1->Con_Print, rows);
    for (const PrintCfgRow& r : rows) BoxPrintStyle->addItem(r.stylename, r.recId);
    // The first style is preselected; -1 leaves an empty box without a selection.
    BoxPrintStyle->setCurrentIndex(BoxPrintStyle->count() > 0 ? 0 : -1);
}

// Calls come in pairs, since beginUpdate needs its endUpdate. An open cell editor is finished
// first, before the grid stops updating and its table is replaced.
void TFrm_SS_SaleInfo1::SetLinesBusy(bool on, const QString& text) {
    if (on) {
        cxGrid2->finishEditing();
        cxGrid2->beginUpdate();
        steps_->SetWaiting(true, text, 1);
        return;
    }
    steps_->SetWaiting(false, QString(), 1);
    cxGrid2->endUpdate();
}

void TFrm_SS_SaleInfo1::StartLinesThread() {
    const std::vector<HandOverRead> reads = LinesHandOverReads();
    // Cleared as soon as the list is taken, so another start does not copy the same lines again.
    ResetLinesHandOver();
    const int id = SaleId;
    // Set before the job starts, so that LinesEditable is false from this moment and not just from
    // the job's first step.
    linesLoading_ = true;
    StartJob(JobWindow(), [this, reads, id, generation = startGeneration_] {
        Synchronize([this] { SetLinesBusy(true, gTextLoading); });
        try {
            const GridLayout layout = ReadGridLayout(kLinesLayout, QString(), false);
            // The columns come before the data: BuildLineColumns closes FDM_Detail1 and would
            // throw away lines loaded earlier. The layout is captured by reference, which relies
            // on Synchronize returning only after the step has run.
            Synchronize([this, &layout] { BuildLineColumns(layout); });
            const ReceiptRead lines = ReceiptEntryLinesRead(id);
            GetPackData(FDM_Detail1, NHP_Detail1, 0, lines.table, QStringLiteral("*"), lines.sort, 1, lines.condition);
            SetFieldsReadOnly(FDM_Detail1, false);
            // Done before copied lines are appended, so it covers just the lines that came from
            // the read.
            RememberLoadedAmounts(FDM_Detail1);
            // Copies follow the load of FDM_Detail1, which they append to. The sources share one
            // table, so it is closed after each of them.
            for (const HandOverRead& r : reads) {
                GetPackData(FDM_CopyData_D, NHP_CopyData_D, 0, r.view, QStringLiteral("*"), r.sort, 1, r.condition);
                Synchronize([this, type = r.sourceType] {
                    if (s_copyLines) s_copyLines(*this, type);
                    FDM_CopyData_D.close();
                });
            }
        } catch (...) {
            // The lines read so far stay.
        }
        // Runs after a failure too: the grid must leave its busy state, and the end of this job
        // must be counted.
        Synchronize([this, generation] {
            SetLinesBusy(false, QString());
            linesLoading_ = false;
            PrefillJobEnded(generation);
            // A disabled box cannot take the focus. The cursor goes behind any text already filled
            // in, so typing continues there.
            if (Box_House->isEnabled()) {
                Box_House->setFocus();
                Box_House->setCursorPosition(static_cast<int>(Box_House->text().size()));
            }
        });
    });
}

void TFrm_SS_SaleInfo1::ReadRemarks(int typeFlag, QStringList& out) {
    out.clear();
    GetPackData(FDM_DefaultData, NHP_DefaultData, 0, QStringLiteral("aa_remark a"), QStringLiteral("name"),
                QStringLiteral("defaultflag asc,name asc"), 1,
                QStringLiteral("useflag=0 and typeflag=") + QString::number(typeFlag));
    // A read that leaves the table closed gives an empty list, because the list was cleared at the
    // start.
    if (!FDM_DefaultData.isOpen()) return;
    for (int r = 0; r < FDM_DefaultData.recordCount(); ++r)
        out << QString::fromStdString(FDM_DefaultData.textAt(r, FDM_DefaultData.fieldIndex("name")));
    FDM_DefaultData.close();
}

void TFrm_SS_SaleInfo1::BuildLineColumns(const GridLayout& layout) {
    QStringList remarks;
    ReadRemarks(0, remarks);
    // Clearing and refilling the box would lose its text, which the header job may already have
    // set, so the text is kept and put back afterwards.
    const QString remark = Edit2->currentText();
    Edit2->clear();
    Edit2->addItems(remarks);
    Edit2->setEditText(remark);

    FDM_Detail1.close();
    cxGrid2->clearColumns();
    std::vector<GridColumnSpec> columns = layout.columns;
    ApplyStandardItems(columns);
    bool remarkListRead = false;
    // Combo columns lose the choices they came with, and the remark column then gets the list from
    // the server. The list is read when the first such column turns up and reused for others;
    // without one there is no read.
    for (GridColumnSpec& c : columns) {
        if (c.editor != EditorKind::Combo) continue;
        c.comboItems.clear();
        if (c.field.compare(QLatin1String("d_remark"), Qt::CaseInsensitive) != 0) continue;
        if (!remarkListRead) {
            ReadRemarks(1, lineRemarks_);
            remarkListRead = true;
        }
        c.comboItems = lineRemarks_;
    }
    cxGrid2->setColumns(std::move(columns));
}

void TFrm_SS_SaleInfo1::StartLabelCfgThread() {
    StartJob(JobWindow(), [this] {
        Synchronize([this] {
            AID_Label->show();
            AID_Label->setBusy(true);
        });
        try {
            ReadLabelCaptions(QStringLiteral("收据查询主项"), {GridPanel1});
        } catch (...) {
            // The form's own captions stay.
        }
        Synchronize([this] {
            AID_Label->setBusy(false);
            AID_Label->hide();
        });
    });
}

// ---------------------------------------------------------------- totals

TotalsInputs TFrm_SS_SaleInfo1::CurrentTotalsInputs() const {
    // The values are matched by position: arrears paid, late fee, prepayment used, discount.
    // Changing the order here would silently mix them up.
    return {Edit19->text(), Edit10->text(), Edit12->text(), Edit13->text()};
}

// Writes the three derived amounts; the amount received, in Edit15, is not touched here.
void TFrm_SS_SaleInfo1::ApplyTotals(const BillTotals& t) {
    Edit20->setText(t.itemAmount);
    Edit11->setText(t.total);
    Edit14->setText(t.amountDue);
}

void TFrm_SS_SaleInfo1::PrefillJobEnded(int generation) {
    // With a hand-over the count goes from 2 to 1 when the first job ends and to 0 with the
    // second, and then the totals are computed, whichever job was faster. Without one it is 0 from
    // the start and this returns, so the stored totals of a loaded receipt are not recomputed
    // here.
    if (generation != startGeneration_ || prefillJobsLeft_ <= 0) return;
    if (--prefillJobsLeft_ == 0) RecalcTotals();
}

void TFrm_SS_SaleInfo1::RecalcTotals() { ApplyTotals(RecalcBillTotals(FDM_Detail1, CurrentTotalsInputs())); }

void TFrm_SS_SaleInfo1::AmountEditChanged(AmountEdit which, const QString& text) {
    // Text set by the frame itself while filling the header is not a change by the user.
    if (settingAmount_) return;
    if (ChangeRecalculates(which, HeaderReady, text)) RecalcTotals();
}

void TFrm_SS_SaleInfo1::AmountEditExit(QLineEdit* edit) {
    // No value from the rule means that the text may stay as typed, and the box is then left
    // untouched.
    if (const std::optional<QString> t = ExitRuleText(edit->text())) edit->setText(*t);
}

}  // namespace qv
