// The login dialog's picker: the panel both boxes drop down, its list job,
// search, refresh, clear and the pick of a row.
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/model/CellRead.h"
#include "client/core/jobs/Closures.h"
#include "client/shell/startup/Clt_LoginUser.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/grid/GridStyles.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/core/jobs/WindowHelpers.h"

namespace qv {

// Builds one panel that both boxes share; PickKind tells whose list it currently shows. It is
// created hidden and handed to the boxes as their popup. Called from the constructor once both
// boxes exist, since it attaches itself to them.
void TFrm_Clt_LoginUser::BuildPickerPanel() {
    PL_Login = new QFrame(this);
    PL_Login->setObjectName(QStringLiteral("PL_Login"));
    PL_Login->resize(300, 260);
    PL_Login->hide();
    auto* v = new QVBoxLayout(PL_Login);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    auto* top = new QHBoxLayout;
    Edit1 = new QLineEdit(PL_Login);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setToolTip(QStringLiteral("按回车(Enter)查询，按Ctrl+回车(Enter)选择数据......"));
    Edit1->setPlaceholderText(QStringLiteral("请输入查询内容"));
    SpBtSearch = MakeIconButton(PL_Login, "SpBtSearch", QStringLiteral("查询"), IconKind::Search);
    SpBtClear = MakeIconButton(PL_Login, "SpBtClear", QStringLiteral("清空数据"), IconKind::Clear);
    SpBtClear->setToolTip(QStringLiteral("清空已选数据"));
    top->addWidget(Edit1, 1);
    top->addWidget(SpBtSearch);
    top->addWidget(SpBtClear);
    v->addLayout(top);

    cxGrid1 = new QTableView(PL_Login);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setToolTip(QStringLiteral("双击选择数据......"));
    popModel_ = new MemTableModel(&FDM_Pop, this);
    cxGrid1->setModel(popModel_);
    cxGrid1->horizontalHeader()->hide();
    cxGrid1->verticalHeader()->setFixedWidth(35);
    cxGrid1->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Key presses in the grid and the search box go through eventFilter, which turns Enter into a
    // pick or a search.
    cxGrid1->installEventFilter(this);
    {
        // The shared content and selection styles.
        const GridStyles& s = DataModuleGridStyles();
        cxGrid1->setFont(s.content.font);
        cxGrid1->setStyleSheet(QStringLiteral("QTableView { background: %1; color: %2; }"
                                              "QTableView::item:selected { background: %3; color: %4; font-weight: bold; }")
                                   .arg(s.content.background.isValid() ? s.content.background.name() : QStringLiteral("white"),
                                        s.content.text.name(), s.selection.background.name(), s.selection.text.name()));
    }
    v->addWidget(cxGrid1, 1);

    auto* bottom = new QHBoxLayout;
    SpBtRefresh = MakeIconButton(PL_Login, "SpBtRefresh", QStringLiteral("刷新"), IconKind::Refresh);
    SpBtClose = MakeIconButton(PL_Login, "SpBtClose", QStringLiteral("退出"), IconKind::Close);
    bottom->addWidget(SpBtRefresh);
    bottom->addStretch(1);
    bottom->addWidget(SpBtClose);
    v->addLayout(bottom);

    AID_PopData = new ActivityIndicator(cxGrid1);
    AID_PopData->setObjectName(QStringLiteral("AID_PopData"));
    // Worked out from the panel's fixed size, as the grid has not been laid out yet: 300 / 2 - 16
    // is 134 and 260 / 2 - 40 is 90.
    AID_PopData->move(300 / 2 - 16, 260 / 2 - 40);
    AID_PopData->hide();

    Box_LoginAct->setPopupControl(PL_Login);
    Box_LoginAct->setPopupSize(QSize(300, 260));
    Box_LoginUser->setPopupControl(PL_Login);
    Box_LoginUser->setPopupSize(QSize(300, 260));

    Edit1->installEventFilter(this);
    connect(SpBtSearch, &QToolButton::clicked, this, &TFrm_Clt_LoginUser::SpBtSearchClick);
    connect(SpBtClear, &QToolButton::clicked, this, &TFrm_Clt_LoginUser::SpBtClearClick);
    connect(SpBtRefresh, &QToolButton::clicked, this, &TFrm_Clt_LoginUser::SpBtRefreshClick);
    connect(SpBtClose, &QToolButton::clicked, this, &TFrm_Clt_LoginUser::SpBtCloseClick);
    connect(cxGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex&) { PickRow(); });
}

PopupEdit* TFrm_Clt_LoginUser::PickerBox() const {
    return PickKind == kPickAccountSets ? Box_LoginAct : Box_LoginUser;
}

void TFrm_Clt_LoginUser::Box_LoginActPropertiesInitPopup() {
    PickKind = kPickAccountSets;
    // A condition that is true for every row, so each opening starts with the full list and not
    // with the last search.
    SearchCondition = QStringLiteral(" 1=1");
    Edit1->clear();
    SetupPicker();
}

void TFrm_Clt_LoginUser::Box_LoginUserPropertiesInitPopup() {
    // Puts back the panel that a refused opening below took away. Without it, one attempt made
    // before choosing an account set would leave this box without its list for good.
    Box_LoginUser->setPopupControl(PL_Login);
    PickKind = kPickOperators;
    SearchCondition = QStringLiteral(" 1=1");
    Edit1->clear();
    if (Box_LoginAct->tag() > 0) {
        SetupPicker();
        return;
    }
    // Operators are listed for one account set, so without a chosen id there is nothing to load.
    // The panel is detached and the focus moves to the box that has to be filled first.
    Box_LoginUser->setPopupControl(nullptr);
    Box_LoginAct->setFocus();
    ShowHint(QStringLiteral("请先选择账套！"));
}

void TFrm_Clt_LoginUser::SetupPicker() {
    // Drops the rows of the previous list, which may belong to the other box.
    FDM_Pop.close();
    // The columns come with the rows; the view shows the picker's own in its order.
    StartLoadThread();
}

// The grid's current row, or -1 when it has none.
int TFrm_Clt_LoginUser::CurrentPickRow() const {
    const QModelIndex i = cxGrid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

namespace {
struct PickColumn {
    const char* field;
    const char* caption;
    int width;
};
}  // namespace

// Combines the kind's own condition with the current search, and keeps the result in PickCondition
// as well as returning it.
QString TFrm_Clt_LoginUser::BuildPickCondition() {
    PickCondition = PickConditionFor(PickKind, SearchCondition);
    return PickCondition;
}

void TFrm_Clt_LoginUser::StartLoadThread() {
    // Two lists must never fill the picker at once: a search or refresh while one loads is dropped.
    if (loading_) return;
    // The flag is read and written on the main thread only; the job clears it through Synchronize.
    loading_ = true;
    // Copied before the job starts, so a later click or a change of box cannot alter the request
    // under way.
    pickRequest_ = {PickKind, Box_LoginAct->tag(), Box_LoginUser->tag(), BuildPickCondition()};
    StartJob(this, [this] { LoadThread(); });
}

// Job body. The reply is read into a local table, so the grid never sees rows while they arrive.
void TFrm_Clt_LoginUser::LoadThread() {
    const PickRequest r = pickRequest_;
    try {
        Synchronize([this] { ShowPickerBusy(true); });
        MemTable rows;
        QString result;
        try {
            // Anything other than "ok" is a text for the user. An exception is turned into such a
            // text, so both kinds of failure take the same path below.
            result = LoadLoginData(NHP_Pop, rows, r.account, r.operatorId, r.kind, r.condition);
        } catch (...) {
            result = r.kind == kPickAccountSets ? QStringLiteral("加载账套失败！") : QStringLiteral("登陆账套失败！");
        }
        // The rows reach the picker's table on the main thread, where its view reads them.
        Synchronize([this, &rows] {
            // Decided by the table, not by the result text: rows that came with a message are
            // still shown. The copy comes before ShowPickerBusy(false), which looks up the columns
            // and selects a row in the new data.
            if (rows.isOpen()) FDM_Pop.copyFrom(rows);
            else FDM_Pop.close();
            ShowPickerBusy(false);
        });
        if (result != QLatin1String("ok")) {
            _di_TThreadProcedure p;
            Synchronize(MakeSyncProcedure1Str(p, [this](QString t) { ShowResult(t); }, result));
        }
    } catch (...) {
    }
    // Outside the try block so that it also runs after an exception; a flag left set would block
    // every later load.
    Synchronize([this] { loading_ = false; });
}

// Called in pairs around a load. Switching on freezes the grid and the search text; switching off
// arranges the columns for the new rows before the grid paints again.
void TFrm_Clt_LoginUser::ShowPickerBusy(bool on) {
    if (on) {
        cxGrid1->setUpdatesEnabled(false);
        AID_PopData->setBusy(true);
        AID_PopData->raise();
        Edit1->setReadOnly(true);
        return;
    }
    // Only the picker's columns, in its order and widths.
    static const PickColumn accountColumns[] = {{"accountname", "账套名称", 500}};
    static const PickColumn operatorColumns[] = {
        {"tablecode", "员工编号", 100}, {"name", "员工姓名", 100}, {"namecode", "助记码", 100}, {"by_department", "业务部门", 100}};
    const bool accounts = PickKind == kPickAccountSets;
    const PickColumn* cols = accounts ? accountColumns : operatorColumns;
    const int count = accounts ? 1 : 4;
    QHeaderView* header = cxGrid1->horizontalHeader();
    // All columns are hidden first, so fields that are only needed for the pick, such as the ids,
    // do not appear.
    for (int c = 0; c < popModel_->columnCount(); ++c) cxGrid1->setColumnHidden(c, true);
    for (int i = 0; i < count; ++i) {
        const int c = popModel_->fieldIndex(QString::fromLatin1(cols[i].field));
        // A field the rows do not have is left out and the other columns still appear.
        if (c < 0) continue;
        cxGrid1->setColumnHidden(c, false);
        cxGrid1->setColumnWidth(c, cols[i].width);
        // moveSection works with visual positions, hence the conversion. If "name" is the sixth
        // column of the reply, it moves from position 5 to 1, behind "tablecode" already placed at
        // 0.
        header->moveSection(header->visualIndex(c), i);
    }
    cxGrid1->setUpdatesEnabled(true);
    // With the first row current, Enter in the grid or Ctrl+Enter in the search box picks it
    // straight away.
    if (popModel_->rowCount() > 0) cxGrid1->selectRow(0);
    AID_PopData->setBusy(false);
    Edit1->setReadOnly(false);
}

void TFrm_Clt_LoginUser::SpBtSearchClick() {
    // Kept in the member, so a refresh repeats the same search until the box is opened again.
    SearchCondition = SearchConditionFor(PickKind, Edit1->text());
    StartLoadThread();
}

void TFrm_Clt_LoginUser::SpBtRefreshClick() {
    if (PickKind == kPickOperators && Box_LoginAct->tag() <= 0) {
        ShowHint(QStringLiteral("请先选择账套！"));
        return;
    }
    StartLoadThread();
}

// The operator goes in both cases, as it means nothing once the account set is cleared; the
// account set goes only when its own list is open.
void TFrm_Clt_LoginUser::SpBtClearClick() {
    Box_LoginUser->clearChoice();
    if (PickKind == kPickAccountSets) Box_LoginAct->clearChoice();
    SpBtCloseClick();
}

// Closes the popup of the box in use and puts the cursor at the end of its text.
void TFrm_Clt_LoginUser::ClosePicker() {
    PopupEdit* box = PickerBox();
    box->closePopup();
    box->setFocus();
    box->setCursorPosition(box->text().size());
}

void TFrm_Clt_LoginUser::SpBtCloseClick() { ClosePicker(); }

// Without a usable row this clears the choice just as the clear button does. The picker closes in
// either case.
void TFrm_Clt_LoginUser::PickRow() {
    const int row = CurrentPickRow();
    if (!FDM_Pop.isOpen() || FDM_Pop.isEmpty() || row < 0) {
        Box_LoginUser->clearChoice();
        if (PickKind == kPickAccountSets) Box_LoginAct->clearChoice();
    } else if (PickKind == kPickOperators) {
        // The id becomes the box's tag, which StartLoginThread sends as the operator.
        Box_LoginUser->setChoice(CellText(FDM_Pop, row, "name"), static_cast<int>(CellInt(FDM_Pop, row, "staffid")));
    } else {
        // The tag set here is the account id for the login and for the operator list.
        Box_LoginAct->setChoice(CellText(FDM_Pop, row, "accountname"), static_cast<int>(CellInt(FDM_Pop, row, "sysinfoid")));
        Box_LoginUser->clearChoice();  // operators belong to an account set
    }
    ClosePicker();
}

// Handled keys return true, which stops them here; an Enter passed on could reach the dialog's
// default button and start a login.
bool TFrm_Clt_LoginUser::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(e);
        const bool enter = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter;
        if (watched == Edit1) {
            // Tested before plain Enter, which would otherwise catch this combination too and
            // start a search.
            if (enter && (ke->modifiers() & Qt::ControlModifier)) {
                PickRow();
                return true;
            }
            if (enter) {
                SpBtSearchClick();
                return true;
            }
            if (ke->key() == Qt::Key_Up || ke->key() == Qt::Key_Down) {
                const int n = popModel_->rowCount();
                if (n > 0) {
                    // No current row counts as row 0, so the first Down goes to row 1.
                    const int cur = qMax(CurrentPickRow(), 0);
                    // Stops at both ends: with 5 rows, Down on row 4 gives 5 and is held at 4, and
                    // Up on row 0 stays at 0.
                    cxGrid1->selectRow(qBound(0, cur + (ke->key() == Qt::Key_Down ? 1 : -1), n - 1));
                }
                return true;
            }
        } else if (watched == cxGrid1 && enter) {
            PickRow();
            return true;
        }
    } else if (e->type() == QEvent::MouseButtonDblClick && watched == Edit1) {
        // A double click empties the search box instead of selecting a word; the list stays as it
        // is until the next search.
        Edit1->clear();
        return true;
    }
    return FramelessDialog::eventFilter(watched, e);
}

}  // namespace qv
