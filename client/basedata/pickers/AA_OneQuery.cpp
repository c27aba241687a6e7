#include "client/basedata/pickers/AA_OneQuery.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/basedata/areas/Clt_DepartmentEdit1.h"
#include "client/basedata/dictionaries/AA_BaseEdit1.h"
#include "client/basedata/pickers/OneQueryRules.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/CellRead.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/platform/widgets/grid/GridView.h"

namespace qv {

namespace {

RightsSession Session() { return {gRoleName, gRightDetail, gDepartmentId}; }

// A read's wait steps: the picker's own busy indicator, never the shared wait
// window, so the host stays usable while the list loads.
class OneQuerySteps : public TWaitSteps {
public:
    explicit OneQuerySteps(TFrm_AA_OneQuery* frame) : TWaitSteps(frame), frame_(frame) {}
    void SetWaiting(bool on, const QString&, int) override { frame_->ShowBusy(on); }

private:
    TFrm_AA_OneQuery* frame_;
};

std::vector<GridColumnSpec> PickerColumns() {
    GridColumnSpec name;
    name.field = QStringLiteral("name");
    name.caption = QStringLiteral("名称");
    name.width = 165;
    name.readOnly = true;
    GridColumnSpec code;
    code.field = QStringLiteral("namecode");
    code.caption = QStringLiteral("助记码");
    code.width = 90;
    code.readOnly = true;
    return {name, code};
}

bool IsEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

}  // namespace

TFrm_AA_OneQuery::TFrm_AA_OneQuery(QWidget* panel) : QFrame(panel) {
    setObjectName(QStringLiteral("Frm_AA_OneQuery1"));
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
    Edit1->setMinimumWidth(120);
    SpBtSearch = MakeIconButton(this, "SpBtSearch", QStringLiteral("查询"), IconKind::Search);
    SpBtClear = MakeIconButton(this, "SpBtClear", QStringLiteral("清空数据"), IconKind::Clear);
    SpBtClear->setToolTip(QStringLiteral("清空已选数据"));
    top->addWidget(Edit1, 1);
    top->addWidget(SpBtSearch);
    top->addWidget(SpBtClear);
    lay->addLayout(top);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setToolTip(QStringLiteral("双击选择数据......"));
    model_ = new MemTableModel(&FDM_Pop, this);
    cxGrid1->setSourceModel(model_);
    cxGrid1->setEditable(false);
    cxGrid1->setCheckBoxSelection(false);
    cxGrid1->setSortingEnabled(false);
    cxGrid1->setFooterVisible(false);
    cxGrid1->setColumns(PickerColumns());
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
        QLayout* holder = panel->layout();
        if (!holder) {
            holder = new QVBoxLayout(panel);
            holder->setContentsMargins(0, 0, 0, 0);
        }
        holder->addWidget(this);
        if (!panel->focusProxy()) panel->setFocusProxy(this);
    }
    resize(300, 260);

    steps_ = new OneQuerySteps(this);
    Edit1->installEventFilter(this);
    cxGrid1->view()->installEventFilter(this);
    connect(SpBtSearch, &QToolButton::clicked, this, &TFrm_AA_OneQuery::SpBtSearchClick);
    connect(SpBtClear, &QToolButton::clicked, this, &TFrm_AA_OneQuery::SpBtClearClick);
    connect(SpBtAdd, &QToolButton::clicked, this, &TFrm_AA_OneQuery::SpBtAddClick);
    connect(SpBtClose, &QToolButton::clicked, this, &TFrm_AA_OneQuery::SpBtCloseClick);
    connect(cxGrid1, &DataGrid::rowDoubleClicked, this, [this](int) { PickOneQueryRow(); });
}

TFrm_AA_OneQuery::~TFrm_AA_OneQuery() {
    // A read still fills FDM_Pop through NHP_Pop: both must outlive it.
    while (RunningJobCount(this) > 0)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    model_->detach();
    delete steps_;
}

// ---------------------------------------------------------------- setup and read

void TFrm_AA_OneQuery::ShowOneQuery(int mode, MemTable* lines, DataGrid* grid, GridView* view,
                                    const QString& cellField, QWidget* popupPanel, PopupEdit* target,
                                    const QString& table, const QString& keyField, const QString& fieldList,
                                    const QString& sortField, const QString& extraCondition) {
    // The frame's own reopening after an add keeps the list with the saved entry in it.
    if (reopening_) return;
    SettingUp = true;
    Edit1->clear();
    // A read still running owns the table; the read queued below replaces its rows.
    if (!reading_) FDM_Pop.close();
    cxGrid1->setToolTip(QStringLiteral("双击选择数据......"));

    Mode = mode;
    PopupPanel = popupPanel;
    TableName = table;
    KeyField = keyField;
    FieldList = fieldList;
    SortField = sortField;
    ExtraCondition = extraCondition;
    if (Mode == 0) {
        Target = target;
        LinesTable = nullptr;
        LinesGrid = nullptr;
        LinesView = nullptr;
        CellField.clear();
        PickedId = target ? target->tag() : 0;
    } else {
        Target = nullptr;
        LinesTable = lines;
        LinesGrid = grid;
        LinesView = view ? view : (grid ? grid->view() : nullptr);
        CellField = cellField;
        const QByteArray key = keyField.toUtf8();
        PickedId = lines && lines->isOpen() && lines->recNo() >= 0
                       ? static_cast<int>(CellInt(*lines, lines->recNo(), key.constData()))
                       : 0;
    }

    Condition = OneQueryStartCondition();
    BaseTable = table;
    const OneQueryKind kind = OneQueryKindOf(table, keyField);
    KindKeyField = kind.kindKeyField;
    ShortCaption = kind.shortCaption;
    LongCaption = kind.longCaption;
    NameField = QStringLiteral("name");
    SpBtClear->setVisible(true);
    SpBtAdd->setVisible(true);
    // A table without an editor of its own offers nothing to add.
    SpBtAdd->setEnabled(OneQueryAddRuleOf(BaseTable).editor != OneQueryEditor::None);

    StartRead();
    SettingUp = false;
}

void TFrm_AA_OneQuery::StartRead() {
    if (reading_) {
        // One read at a time fills the table; the newest request follows it.
        rereadPending_ = true;
        return;
    }
    Read r;
    r.table = TableName + QStringLiteral(" a");
    r.fields = FieldList;
    r.sort = KeyField + QStringLiteral(" asc");
    FullCondition = OneQueryReadCondition(Condition, ExtraCondition, BaseTable, DepartmentCondition(Session()));
    r.condition = FullCondition;
    reading_ = true;
    if (!StartJob(this, [this, r] { LoadOneQueryRows(r); })) reading_ = false;
}

void TFrm_AA_OneQuery::LoadOneQueryRows(const Read& r) {
    RunLoadJob(*steps_, [this, &r] {
        GetPackData(FDM_Pop, NHP_Pop, 1, r.table, r.fields, r.sort, 1, r.condition);
        // An entry the add button saves is written into these rows.
        for (const FieldDef& d : FDM_Pop.fieldDefs()) FDM_Pop.setReadOnly(d.name, false);
    });
}

void TFrm_AA_OneQuery::ShowBusy(bool on) {
    if (on) {
        FDM_Pop.beginUpdate();
        cxGrid1->beginUpdate();
        AID_PopData->move((cxGrid1->width() - AID_PopData->width()) / 2, (cxGrid1->height() - AID_PopData->height()) / 2);
        AID_PopData->raise();
        AID_PopData->setBusy(true);
        Edit1->setReadOnly(true);
        return;
    }
    FDM_Pop.endUpdate();
    cxGrid1->endUpdate();
    if (cxGrid1->rowCount() > 0) cxGrid1->setFocusedRow(0);
    AID_PopData->setBusy(false);
    Edit1->setReadOnly(false);
    reading_ = false;
    if (rereadPending_) {
        rereadPending_ = false;
        StartRead();
    }
}

// ---------------------------------------------------------------- search and keys

void TFrm_AA_OneQuery::SpBtSearchClick() {
    if (SettingUp) return;
    Condition = OneQuerySearchCondition(Edit1->text());
    StartRead();
}

void TFrm_AA_OneQuery::MoveCurrentRow(int delta) {
    const int n = cxGrid1->rowCount();
    if (n == 0 || reading_) return;
    const int cur = cxGrid1->focusedRow();
    cxGrid1->setFocusedRow(std::clamp(cur < 0 ? 0 : cur + delta, 0, n - 1));
}

bool TFrm_AA_OneQuery::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (watched == Edit1) {
            if (IsEnter(ke) && (ke->modifiers() & Qt::ControlModifier)) {
                PickOneQueryRow();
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
            PickOneQueryRow();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == Edit1) {
        Edit1->clear();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------- pick, clear, close

void TFrm_AA_OneQuery::PickOneQueryRow() {
    // While a read fills the list there is no row to take yet.
    if (reading_) return;
    const int row = FDM_Pop.isOpen() && !FDM_Pop.isEmpty() ? FDM_Pop.recNo() : -1;
    if (row < 0) {
        PickedText.clear();
        PickedId = 0;
    } else {
        const QByteArray name = NameField.toUtf8(), key = KeyField.toUtf8();
        PickedText = CellText(FDM_Pop, row, name.constData());
        PickedId = static_cast<int>(CellInt(FDM_Pop, row, key.constData()));
    }
    if (Mode != 0) {
        if (!LinesTable || !LinesTable->isOpen()) return;
        try {
            if (LinesTable->isEmpty()) LinesTable->append();
            else if (LinesTable->state() == TableState::Browse) LinesTable->edit();
            LinesTable->field(CellField.toStdString()).setString(PickedText.toStdString());
            LinesTable->field(KeyField.toStdString()).setInteger(PickedId);
        } catch (const std::exception& e) {
            ShowHint(QString::fromUtf8(e.what()));
            return;
        }
        // The row stays in edit state: the host posts it.
        if (LinesGrid) LinesGrid->focusNextCell();
        return;
    }
    if (!Target) return;
    Target->setChoice(PickedText, PickedId);
    SpBtCloseClick();
}

void TFrm_AA_OneQuery::SpBtClearClick() {
    if (Mode == 0) {
        if (Target) Target->clearChoice();
    } else if (LinesTable && LinesTable->isOpen()) {
        try {
            if (LinesTable->isEmpty()) LinesTable->append();
            else if (LinesTable->state() == TableState::Browse) LinesTable->edit();
            LinesTable->field(CellField.toStdString()).setString("");
            LinesTable->field(KeyField.toStdString()).setInteger(0);
        } catch (const std::exception& e) {
            ShowHint(QString::fromUtf8(e.what()));
            return;
        }
    }
    SpBtCloseClick();
}

void TFrm_AA_OneQuery::SpBtCloseClick() {
    if (Mode != 0) {
        if (LinesGrid) LinesGrid->focusNextCell();
        return;
    }
    if (!Target) return;
    Target->closePopup();
    Target->setFocus();
    Target->deselect();
    Target->setCursorPosition(static_cast<int>(Target->text().size()));
}

// ---------------------------------------------------------------- add

void TFrm_AA_OneQuery::SpBtAddClick() {
    // The editor writes its saved entry into the rows a running read is replacing.
    if (reading_) return;
    const OneQueryAddRule rule = OneQueryAddRuleOf(BaseTable);
    if (rule.editor == OneQueryEditor::None) return;
    if (!HasRight(Session(), rule.right)) {
        ShowHint(rule.refusal);
        return;
    }
    const bool wasOpen = Mode == 0 ? Target && Target->isPopupOpen() : LinesGrid && LinesGrid->popupVisible();
    if (rule.editor == OneQueryEditor::Area) {
        QPointer<TFrm_Clt_DepartmentEdit1> editor = new TFrm_Clt_DepartmentEdit1(this);
        editor->OpenMode = 0;
        editor->TargetView = cxGrid1;
        editor->exec();
        delete editor.data();
    } else {
        QPointer<TFrm_AA_BaseEdit1> editor = new TFrm_AA_BaseEdit1(this);
        editor->OpenMode = 0;
        editor->TargetView = cxGrid1;
        editor->TableName = TableName;
        editor->KeyField = KindKeyField;
        editor->NameField = QStringLiteral("name");
        editor->FieldCaption = ShortCaption;
        editor->KindName = LongCaption;
        editor->exec();
        delete editor.data();
    }
    if (wasOpen) ReopenDropDown();
}

void TFrm_AA_OneQuery::ReopenDropDown() {
    reopening_ = true;
    if (Mode == 0) {
        if (Target && !Target->isPopupOpen()) Target->openPopup();
    } else if (LinesGrid && !LinesGrid->popupVisible()) {
        LinesGrid->reopenPopup();
    }
    reopening_ = false;
}

// ---------------------------------------------------------------- hosts

void ShowOneQuery(TFrm_AA_OneQuery* frame, int mode, MemTable* lines, DataGrid* grid, GridView* view,
                  const QString& cellField, QWidget* popupPanel, PopupEdit* target, const QString& table,
                  const QString& keyField, const QString& fieldList, const QString& sortField,
                  const QString& extraCondition) {
    if (frame)
        frame->ShowOneQuery(mode, lines, grid, view, cellField, popupPanel, target, table, keyField, fieldList,
                            sortField, extraCondition);
}

void AttachOneQuery(TFrm_AA_OneQuery* frame, PopupEdit* box, const QString& table, const QString& keyField,
                    const QString& extraCondition) {
    if (!frame || !box) return;
    QWidget* panel = frame->parentWidget() ? frame->parentWidget() : frame;
    box->setPopupControl(panel);
    QObject::connect(box, &PopupEdit::initPopup, frame, [=] {
        frame->ShowOneQuery(0, nullptr, nullptr, nullptr, QString(), panel, box, table, keyField,
                            QStringLiteral("*"), keyField, extraCondition);
    });
}

void AttachOneQueryToColumn(TFrm_AA_OneQuery* frame, DataGrid* grid, int popupIndex, const QString& cellField,
                            const QString& table, const QString& keyField) {
    if (!frame || !grid) return;
    QWidget* panel = frame->parentWidget() ? frame->parentWidget() : frame;
    grid->setPopupControl(popupIndex, panel);
    QObject::connect(grid, &DataGrid::popupOpening, frame, [=](int column, int, QWidget* control) {
        if (control != panel || column < 0 || column >= grid->columnCount()) return;
        if (grid->columns()[static_cast<size_t>(column)].field.compare(cellField, Qt::CaseInsensitive) != 0) return;
        frame->ShowOneQuery(1, grid->table(), grid, grid->view(), cellField, panel, nullptr, table, keyField,
                            QStringLiteral("*"), keyField, QString());
    });
}

}  // namespace qv
