/*
 * Builds a searchable list inside a host's drop-down panel and fills it by background reads. An
 * opening runs BeginSetup, SetRead and StartRead; the job loads FDM_Pop, and ShowBusy(false) ends
 * the read, shows the rows and starts a queued read if one was asked for meanwhile. The flag
 * reading_ guards the table: while it is set, no second read starts and the current row does not
 * move by key. The attach functions at the end connect a host's popup signal to the callback that
 * begins an opening.
 */
#include "client/basedata/pickers/PickerFrame.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/platform/widgets/grid/GridView.h"

namespace qv {

namespace {

// Taken from the globals at each call, so each read is limited by the role and department in force
// when it starts.
RightsSession Session() { return {gRoleName, gRightDetail, gDepartmentId}; }

// A read's wait steps: the picker's own busy indicator, never the shared wait
// window, so the host stays usable while the list loads.
class PickerSteps : public TWaitSteps {
public:
    explicit PickerSteps(PickerFrame* frame) : TWaitSteps(frame), frame_(frame) {}
    // The wait text and the number have no place in the ring and are dropped; only on and off
    // reach the frame.
    void SetWaiting(bool on, const QString&, int) override { frame_->ShowBusy(on); }

private:
    PickerFrame* frame_;
};

bool IsEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

QWidget* PanelOf(PickerFrame* frame) { return frame->parentWidget() ? frame->parentWidget() : frame; }

}  // namespace

PickerFrame::PickerFrame(QWidget* panel, const char* objectName, bool fixedSearchBox,
                         std::vector<GridColumnSpec> columns)
    : QFrame(panel) {
    setObjectName(QString::fromLatin1(objectName));
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->setSpacing(2);
    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(QStringLiteral("请输入查询内容"));
    Edit1->setToolTip(QStringLiteral("按回车(Enter)查询，按Ctrl+回车(Enter)选择数据......"));
    if (fixedSearchBox)
        Edit1->setFixedWidth(160);
    else
        Edit1->setMinimumWidth(120);
    SpBtSearch = MakeIconButton(this, "SpBtSearch", QStringLiteral("查询"), IconKind::Search);
    SpBtClear = MakeIconButton(this, "SpBtClear", QStringLiteral("清空数据"), IconKind::Clear);
    SpBtClear->setToolTip(QStringLiteral("清空已选数据"));
    top->addWidget(Edit1, fixedSearchBox ? 0 : 1);
    top->addWidget(SpBtSearch);
    if (fixedSearchBox) top->addStretch(1);
    top->addWidget(SpBtClear);
    lay->addLayout(top);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setToolTip(QStringLiteral("双击选择数据......"));
    // The model works on FDM_Pop by address, so the destructor has to part them before the table
    // goes.
    model_ = new MemTableModel(&FDM_Pop, this);
    cxGrid1->setSourceModel(model_);
    cxGrid1->setEditable(false);
    cxGrid1->setCheckBoxSelection(false);
    cxGrid1->setSortingEnabled(false);
    cxGrid1->setFooterVisible(false);
    if (!columns.empty()) cxGrid1->setColumns(std::move(columns));
    cxGrid1->setAutoColumnWidth(true);
    cxGrid1->setIndicatorVisible(false);
    cxGrid1->view()->setHeaderHidden(true);
    cxGrid1->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    ApplyGridStyles(cxGrid1);
    lay->addWidget(cxGrid1, 1);

    auto* bottom = new QHBoxLayout;
    SpBtAdd = MakeIconButton(this, "SpBtAdd", QStringLiteral("新增"), IconKind::RecordAdd);
    SpBtClose = MakeIconButton(this, "SpBtClose", QStringLiteral("退出"), IconKind::Close);
    bottom->addWidget(SpBtAdd);
    bottom->addStretch(1);
    bottom->addWidget(SpBtClose);
    lay->addLayout(bottom);

    AID_PopData = new ActivityIndicator(cxGrid1);
    AID_PopData->setObjectName(QStringLiteral("AID_PopData"));
    AID_PopData->hide();

    // The panel is the drop-down: it takes the frame's designed size and hands its focus to the search box.
    setFocusProxy(Edit1);
    if (panel) {
        // A panel that already has a layout keeps it with its margins; a bare one gets a layout
        // without margins, so the frame fills it.
        QLayout* holder = panel->layout();
        if (!holder) {
            holder = new QVBoxLayout(panel);
            holder->setContentsMargins(0, 0, 0, 0);
        }
        holder->addWidget(this);
        // Focus passes from the panel to the frame and on to Edit1, unless the host chose another
        // proxy for its panel.
        if (!panel->focusProxy()) panel->setFocusProxy(this);
    }
    resize(300, 260);

    steps_ = new PickerSteps(this);
    // The filters see a key before the search box or the list does, which lets Enter and the
    // arrows take another meaning there.
    Edit1->installEventFilter(this);
    cxGrid1->view()->installEventFilter(this);
    connect(SpBtSearch, &QToolButton::clicked, this, &PickerFrame::SpBtSearchClick);
    connect(SpBtClear, &QToolButton::clicked, this, &PickerFrame::SpBtClearClick);
    connect(SpBtAdd, &QToolButton::clicked, this, &PickerFrame::SpBtAddClick);
    connect(SpBtClose, &QToolButton::clicked, this, &PickerFrame::SpBtCloseClick);
    connect(cxGrid1, &DataGrid::rowDoubleClicked, this, [this](int) { PickRow(); });
}

PickerFrame::~PickerFrame() {
    // The wait comes first because a running job uses the table, the connection and steps_. A
    // derived class has to wait in its own destructor as well: the end of a read calls ReadEnding,
    // and a queued read calls ReadCondition, and neither reaches the derived class from here.
    WaitForReads();
    // The model is a child object and is deleted only after the members, FDM_Pop among them, so it
    // must let go of the table here.
    model_->detach();
    delete steps_;
}

void PickerFrame::WaitForReads() {
    // Events are processed so that the end of the read can be delivered to this thread. That end
    // may start a queued read, which the count then includes, so the loop goes on until that one
    // is done too. User input is held back meanwhile.
    while (RunningJobCount(this) > 0)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

// ---------------------------------------------------------------- setup and read

bool PickerFrame::BeginSetup() {
    // The frame's own reopening after an add keeps the list with the saved row in it.
    if (reopening_) return false;
    // Stays set when this returns: the setup that called it has to clear it when done, or
    // SpBtSearchClick keeps returning without a read.
    SettingUp = true;
    Edit1->clear();
    // A read still running owns the table; the read queued by the setup replaces its rows.
    if (!reading_) FDM_Pop.close();
    cxGrid1->setToolTip(QStringLiteral("双击选择数据......"));
    return true;
}

// Only stores the values; StartRead builds its request from them, so this comes first. Condition
// is not among them and has to be set separately.
void PickerFrame::SetRead(int mode, QWidget* popupPanel, const QString& table, const QString& keyField,
                          const QString& fieldList, const QString& sortField, const QString& extraCondition) {
    Mode = mode;
    PopupPanel = popupPanel;
    TableName = table;
    KeyField = keyField;
    FieldList = fieldList;
    SortField = sortField;
    ExtraCondition = extraCondition;
}

void PickerFrame::StartRead() {
    if (reading_) {
        // One read at a time fills the table; the newest request follows it.
        rereadPending_ = true;
        return;
    }
    // The request is put together on the calling thread and copied into the job, so a new setup
    // can change the frame's fields while the job runs. TableName "aa_staff" is sent as "aa_staff
    // a", the alias the conditions use.
    Read r;
    r.table = TableName + QStringLiteral(" a");
    r.fields = FieldList;
    // The read sorts by the key whatever the sort field says.
    r.sort = KeyField + QStringLiteral(" asc");
    FullCondition = ReadCondition(DepartmentCondition(Session()));
    r.condition = FullCondition;
    reading_ = true;
    // A job that did not start brings no ShowBusy(false), so the flag is taken back here; left
    // set, it would make every later request wait for an end that never comes.
    if (!StartJob(this, [this, r] { LoadRows(r); })) reading_ = false;
}

void PickerFrame::LoadRows(const Read& r) {
    // The lambda holds r by reference to the job's own copy, so RunLoadJob must be done with it
    // before it returns.
    RunLoadJob(*steps_, [this, &r] {
        GetPackData(FDM_Pop, NHP_Pop, 1, r.table, r.fields, r.sort, 1, r.condition);
        // A row the add button saves is written into these rows.
        SetFieldsReadOnly(FDM_Pop, false);
    });
}

void PickerFrame::ShowBusy(bool on) {
    if (on) {
        // Table and grid are held until the matching endUpdate calls below, so the list does not
        // follow the rows while the job changes them.
        FDM_Pop.beginUpdate();
        cxGrid1->beginUpdate();
        // Centred anew for each read, as the grid may have been resized: a grid 300 wide and a
        // ring 40 wide give x = 130.
        AID_PopData->move((cxGrid1->width() - AID_PopData->width()) / 2,
                          (cxGrid1->height() - AID_PopData->height()) / 2);
        AID_PopData->raise();
        AID_PopData->setBusy(true);
        Edit1->setReadOnly(true);
        return;
    }
    // Runs while the updates are still held, so what a derived class changes in the rows appears
    // together with them.
    ReadEnding();
    FDM_Pop.endUpdate();
    cxGrid1->endUpdate();
    // Gives Ctrl+Enter in the search box a row to take at once; an empty list keeps no such row.
    if (cxGrid1->rowCount() > 0) cxGrid1->setFocusedRow(0);
    AID_PopData->setBusy(false);
    Edit1->setReadOnly(false);
    // Cleared before the queued read is started, because StartRead would otherwise only queue it
    // again.
    reading_ = false;
    if (rereadPending_) {
        rereadPending_ = false;
        StartRead();
    }
}

// ---------------------------------------------------------------- search and keys

void PickerFrame::SpBtSearchClick() {
    if (SettingUp) return;
    // Replaces the former search instead of narrowing it; ReadCondition adds the remaining clauses
    // when the read starts.
    Condition = SearchCondition(Edit1->text());
    StartRead();
}

void PickerFrame::MoveCurrentRow(int delta) {
    const int n = cxGrid1->rowCount();
    if (n == 0 || reading_) return;
    const int cur = cxGrid1->focusedRow();
    // Stops at both ends: with 5 rows, Down on row 4 gives 5 and is clamped to 4. Without a
    // focused row either key goes to row 0. The test for n == 0 must stand before this, as the
    // upper bound would be -1.
    cxGrid1->setFocusedRow(std::clamp(cur < 0 ? 0 : cur + delta, 0, n - 1));
}

bool PickerFrame::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (watched == Edit1) {
            // Tested before plain Enter, since IsEnter is true for both and the search would
            // otherwise take Ctrl+Enter.
            if (IsEnter(ke) && (ke->modifiers() & Qt::ControlModifier)) {
                PickRow();
                return true;
            }
            if (IsEnter(ke)) {
                SpBtSearchClick();
                return true;
            }
            if (ke->key() == Qt::Key_Down || ke->key() == Qt::Key_Up) {
                MoveCurrentRow(ke->key() == Qt::Key_Down ? 1 : -1);
                return true;
            }
        } else if (watched == cxGrid1->view() && IsEnter(ke)) {
            PickRow();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == Edit1) {
        // Empties the text without a new read, so the list stays as it was until the next search.
        Edit1->clear();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------- close and reopen

void PickerFrame::SpBtCloseClick() {
    if (Mode != 0) {
        // In a grid cell the focus moves on to the next cell; the host's edit box is not touched.
        if (LinesGrid) LinesGrid->focusNextCell();
        return;
    }
    if (!Target) return;
    Target->closePopup();
    Target->setFocus();
    // The cursor goes behind the text with nothing selected, so the next key typed does not
    // replace the picked value.
    Target->deselect();
    Target->setCursorPosition(static_cast<int>(Target->text().size()));
}

bool PickerFrame::DropDownOpen() const {
    return Mode == 0 ? Target && Target->isPopupOpen() : LinesGrid && LinesGrid->popupVisible();
}

void PickerFrame::ReopenDropDown() {
    // Holds only during the opening call: the host's show callback runs inside it, and BeginSetup
    // then returns false and leaves the list alone. An opening signal delivered later would find
    // the flag cleared and start a full setup.
    reopening_ = true;
    if (Mode == 0) {
        if (Target && !Target->isPopupOpen()) Target->openPopup();
    } else if (LinesGrid && !LinesGrid->popupVisible()) {
        LinesGrid->reopenPopup();
    }
    reopening_ = false;
}

// ---------------------------------------------------------------- hosts

void EditLinesRow(MemTable& lines) {
    // A row already being edited or inserted is left as it is, with the values entered so far.
    if (lines.isEmpty())
        lines.append();
    else if (lines.state() == TableState::Browse)
        lines.edit();
}

void AttachPickerToBox(PickerFrame* frame, PopupEdit* box, std::function<void(QWidget* panel)> show) {
    if (!frame || !box) return;
    QWidget* panel = PanelOf(frame);
    box->setPopupControl(panel);
    // The frame is the context of the connection, so the callback is dropped when the frame is
    // destroyed, even if the box lives on.
    QObject::connect(box, &PopupEdit::initPopup, frame, [panel, show = std::move(show)] { show(panel); });
}

void AttachPickerToColumn(PickerFrame* frame, DataGrid* grid, int popupIndex, const QString& cellField,
                          std::function<void(QWidget* panel)> show) {
    if (!frame || !grid) return;
    QWidget* panel = PanelOf(frame);
    grid->setPopupControl(popupIndex, panel);
    QObject::connect(grid, &DataGrid::popupOpening, frame,
                     [grid, panel, cellField, show = std::move(show)](int column, int, QWidget* control) {
                         // Several columns can share the signal and even the panel, so the control
                         // is compared first and the field after it. The index is checked before
                         // it is used to reach into the columns.
                         if (control != panel || column < 0 || column >= grid->columnCount()) return;
                         if (grid->columns()[static_cast<size_t>(column)].field.compare(cellField,
                                                                                        Qt::CaseInsensitive) != 0)
                             return;
                         show(panel);
                     });
}

}  // namespace qv
