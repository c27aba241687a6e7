#include "client/basedata/pickers/AA_TwoQuery.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/basedata/pickers/TwoQueryEditors.h"
#include "client/basedata/pickers/TwoQueryRules.h"
#include "client/core/jobs/Jobs.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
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

// A read's wait steps: the picker's own busy indicator, never the shared wait window.
class TwoQuerySteps : public TWaitSteps {
public:
    explicit TwoQuerySteps(TFrm_AA_TwoQuery* frame) : TWaitSteps(frame), frame_(frame) {}
    void SetWaiting(bool on, const QString&, int) override { frame_->ShowBusy(on); }

private:
    TFrm_AA_TwoQuery* frame_;
};

std::vector<ImageComboItem> NameItems(const QStringList& names) {
    std::vector<ImageComboItem> items;
    for (int i = 0; i < names.size(); ++i) items.push_back({i, names[i], -1});
    return items;
}

bool IsEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

}  // namespace

TFrm_AA_TwoQuery::TFrm_AA_TwoQuery(QWidget* panel) : QFrame(panel) {
    setObjectName(QStringLiteral("Frm_AA_TwoQuery1"));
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
    Edit1->setFixedWidth(160);
    SpBtSearch = MakeIconButton(this, "SpBtSearch", QStringLiteral("查询"), IconKind::Search);
    SpBtClear = MakeIconButton(this, "SpBtClear", QStringLiteral("清空数据"), IconKind::Clear);
    SpBtClear->setToolTip(QStringLiteral("清空已选数据"));
    top->addWidget(Edit1);
    top->addWidget(SpBtSearch);
    top->addStretch(1);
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

    steps_ = new TwoQuerySteps(this);
    Edit1->installEventFilter(this);
    cxGrid1->view()->installEventFilter(this);
    connect(SpBtSearch, &QToolButton::clicked, this, &TFrm_AA_TwoQuery::SpBtSearchClick);
    connect(SpBtClear, &QToolButton::clicked, this, &TFrm_AA_TwoQuery::SpBtClearClick);
    connect(SpBtAdd, &QToolButton::clicked, this, &TFrm_AA_TwoQuery::SpBtAddClick);
    connect(SpBtClose, &QToolButton::clicked, this, &TFrm_AA_TwoQuery::SpBtCloseClick);
    connect(cxGrid1, &DataGrid::rowDoubleClicked, this, [this](int) { PickTwoQueryRow(); });
}

TFrm_AA_TwoQuery::~TFrm_AA_TwoQuery() {
    // A read still fills FDM_Pop through NHP_Pop: both must outlive it.
    while (RunningJobCount(this) > 0)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    model_->detach();
    delete steps_;
}

// ---------------------------------------------------------------- setup and read

void TFrm_AA_TwoQuery::ShowTwoQuery(int mode, MemTable* lines, DataGrid* grid, GridView* view,
                                    const QString& cellField, QWidget* popupPanel, PopupEdit* target,
                                    QLineEdit* linkmanEdit, QLineEdit* phoneEdit, QLineEdit* nameEdit, QWidget*,
                                    QWidget*, QWidget*, QWidget*, PopupEdit* areaBox, const QString& table,
                                    const QString& keyField, const QString& fieldList, const QString& sortField,
                                    const QString& extraCondition) {
    // The frame's own reopening after an add keeps the list with the saved row in it.
    if (reopening_) return;
    SettingUp = true;
    Edit1->clear();
    // A read still running owns the table; the read queued below replaces its rows.
    if (!reading_) FDM_Pop.close();
    cxGrid1->setToolTip(QStringLiteral("双击选择数据......"));

    Mode = mode;
    PopupPanel = popupPanel;
    Target = target;
    TableName = table;
    KeyField = keyField;
    FieldList = fieldList;
    SortField = sortField;
    ExtraCondition = extraCondition;
    LinkmanEdit = linkmanEdit;
    PhoneEdit = phoneEdit;
    NameEdit = nameEdit;
    AreaBox = areaBox;
    BaseTable = TwoQueryBaseTable(table);

    SpBtClear->setVisible(true);
    SpBtAdd->setVisible(!TwoQueryHidesAdd(extraCondition));
    // A kind whose editor is not there offers nothing to add.
    SpBtAdd->setEnabled(TwoQueryAddEditorAvailable(TwoQueryAddRuleOf(BaseTable).editor));

    if (Mode == 0) {
        PickedId = target ? target->tag() : 0;
        const TwoQueryKind kind = TwoQueryKindOfBase(BaseTable);
        LinesTable = kind == TwoQueryKind::Owner ? lines : nullptr;
        LinesGrid = nullptr;
        LinesView = nullptr;
        CellField.clear();
    } else {
        LinesTable = lines;
        LinesGrid = grid;
        LinesView = view ? view : (grid ? grid->view() : nullptr);
        CellField = cellField;
        SpBtClear->setVisible(false);
    }

    Condition = TwoQueryStartCondition();
    // The columns read the table: while a read still fills it they follow at its end.
    if (reading_)
        columnsPending_ = true;
    else
        BuildColumns();
    if (popupPanel) popupPanel->resize(TwoQueryPopupWidth(table, Mode != 0), popupPanel->height());

    StartRead();
    SettingUp = false;
}

void TFrm_AA_TwoQuery::SetHouseInfoEdits(QLineEdit* status, QLineEdit* area, QLineEdit* unit, QLineEdit* floor,
                                         QLineEdit* arrears, QLineEdit* deposit, QLineEdit* prepaid, int flag) {
    HouseInfoEdits = {status, area, unit, floor, arrears, deposit, prepaid};
    HouseInfoFlag = flag;
}

void TFrm_AA_TwoQuery::BuildColumns() {
    std::vector<GridColumnSpec> specs;
    for (const TwoQueryColumn& c : TwoQueryColumns(TableName)) {
        GridColumnSpec s;
        s.field = c.field;
        s.caption = c.caption;
        s.width = c.width;
        s.readOnly = true;
        if (c.chargeFlags || c.cycleFlags) {
            s.editor = EditorKind::ImageCombo;
            s.imageItems = NameItems(c.chargeFlags ? ChargeFlagNames : CycleFlagNames);
            s.showDescriptions = true;
        }
        specs.push_back(s);
    }
    cxGrid1->setColumns(std::move(specs));
}

void TFrm_AA_TwoQuery::StartRead() {
    if (reading_) {
        // One read at a time fills the table; the newest request follows it.
        rereadPending_ = true;
        return;
    }
    Read r;
    r.table = TableName + QStringLiteral(" a");
    r.fields = FieldList;
    r.sort = KeyField + QStringLiteral(" asc");
    FullCondition = TwoQueryReadCondition(Condition, ExtraCondition, BaseTable, DepartmentCondition(Session()));
    r.condition = FullCondition;
    reading_ = true;
    if (!StartJob(this, [this, r] { LoadTwoQueryRows(r); })) reading_ = false;
}

void TFrm_AA_TwoQuery::LoadTwoQueryRows(const Read& r) {
    RunLoadJob(*steps_, [this, &r] {
        GetPackData(FDM_Pop, NHP_Pop, 1, r.table, r.fields, r.sort, 1, r.condition);
        // A record the add button saves is written into these rows.
        SetFieldsReadOnly(FDM_Pop, false);
    });
}

void TFrm_AA_TwoQuery::ShowBusy(bool on) {
    if (on) {
        FDM_Pop.beginUpdate();
        cxGrid1->beginUpdate();
        AID_PopData->move((cxGrid1->width() - AID_PopData->width()) / 2,
                          (cxGrid1->height() - AID_PopData->height()) / 2);
        AID_PopData->raise();
        AID_PopData->setBusy(true);
        Edit1->setReadOnly(true);
        return;
    }
    if (columnsPending_) {
        columnsPending_ = false;
        BuildColumns();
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

void TFrm_AA_TwoQuery::SpBtSearchClick() {
    if (SettingUp) return;
    Condition = TwoQuerySearchCondition(BaseTable, Edit1->text());
    StartRead();
}

void TFrm_AA_TwoQuery::MoveCurrentRow(int delta) {
    const int n = cxGrid1->rowCount();
    if (n == 0 || reading_) return;
    const int cur = cxGrid1->focusedRow();
    cxGrid1->setFocusedRow(std::clamp(cur < 0 ? 0 : cur + delta, 0, n - 1));
}

int TFrm_AA_TwoQuery::CurrentPopRow() const {
    return FDM_Pop.isOpen() && !FDM_Pop.isEmpty() ? FDM_Pop.recNo() : -1;
}

bool TFrm_AA_TwoQuery::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (watched == Edit1) {
            if (IsEnter(ke) && (ke->modifiers() & Qt::ControlModifier)) {
                PickTwoQueryRow();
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
            PickTwoQueryRow();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick && watched == Edit1) {
        Edit1->clear();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// ---------------------------------------------------------------- hosts

void ShowTwoQuery(TFrm_AA_TwoQuery* frame, int mode, MemTable* lines, DataGrid* grid, GridView* view,
                  const QString& cellField, QWidget* popupPanel, PopupEdit* target, QLineEdit* linkmanEdit,
                  QLineEdit* phoneEdit, QLineEdit* nameEdit, QWidget* slot1, QWidget* slot2, QWidget* slot3,
                  QWidget* slot4, PopupEdit* areaBox, const QString& table, const QString& keyField,
                  const QString& fieldList, const QString& sortField, const QString& extraCondition) {
    if (frame)
        frame->ShowTwoQuery(mode, lines, grid, view, cellField, popupPanel, target, linkmanEdit, phoneEdit, nameEdit,
                            slot1, slot2, slot3, slot4, areaBox, table, keyField, fieldList, sortField,
                            extraCondition);
}

void AttachTwoQuery(TFrm_AA_TwoQuery* frame, PopupEdit* box, const QString& table, const QString& keyField,
                    const QString& fieldList, const QString& extraCondition, const TwoQueryOwnerControls& owner) {
    if (!frame || !box) return;
    QWidget* panel = frame->parentWidget() ? frame->parentWidget() : frame;
    box->setPopupControl(panel);
    QObject::connect(box, &PopupEdit::initPopup, frame, [=] {
        const auto& i = owner.info;
        if (i[0] || i[1] || i[2] || i[3] || i[4] || i[5] || i[6])
            frame->SetHouseInfoEdits(i[0], i[1], i[2], i[3], i[4], i[5], i[6], 0);
        frame->ShowTwoQuery(0, owner.lines, nullptr, nullptr, QString(), panel, box, owner.linkman, owner.phone,
                            owner.name, nullptr, nullptr, nullptr, nullptr, owner.area, table, keyField, fieldList,
                            keyField, extraCondition);
    });
}

void AttachTwoQueryToColumn(TFrm_AA_TwoQuery* frame, DataGrid* grid, int popupIndex, const QString& cellField,
                            const QString& table, const QString& keyField) {
    if (!frame || !grid) return;
    QWidget* panel = frame->parentWidget() ? frame->parentWidget() : frame;
    grid->setPopupControl(popupIndex, panel);
    QObject::connect(grid, &DataGrid::popupOpening, frame, [=](int column, int, QWidget* control) {
        if (control != panel || column < 0 || column >= grid->columnCount()) return;
        if (grid->columns()[static_cast<size_t>(column)].field.compare(cellField, Qt::CaseInsensitive) != 0) return;
        frame->ShowTwoQuery(1, grid->table(), grid, grid->view(), cellField, panel, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, table, keyField,
                            QStringLiteral("*"), keyField, QString());
    });
}

}  // namespace qv
