// The receipt entry's controls: the header grid with its title, the lines
// bar and grid, the totals grid, the bottom bar and the two hidden picker
// panels.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/basedata/patterns/EditorLayout.h"
#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DateBox.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"
#include "client/platform/widgets/grid/GridView.h"
#include "client/receipts/entry/SS_SaleInfo1.h"

namespace qv {

namespace {

// Four label-and-editor pairs of 7 % and 17 % and a margin of 4 %.
void SetPairColumns(QGridLayout* g) {
    // The stretches add up to 4 * (7 + 17) + 4 = 100, so each one reads as a percentage. Pair 2,
    // for example, takes columns 4 and 5, and column 8 is the margin.
    for (int pair = 0; pair < 4; ++pair) {
        g->setColumnStretch(pair * 2, 7);
        g->setColumnStretch(pair * 2 + 1, 17);
    }
    g->setColumnStretch(8, 4);
}

// Places a caption and its editor side by side in a grid: pair n uses column 2n for the label and
// 2n + 1 for the editor. It only borrows the grid and the parent and is meant to live on the stack
// while a panel is built; the widgets belong to their Qt parents.
struct Pairs {
    QGridLayout* grid;
    QWidget* parent;
    QLabel* label(const char* name, const QString& caption, int row, int pair) {
        auto* l = new QLabel(caption, parent);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, row, pair * 2);
        return l;
    }
    template <class W>
    W* put(W* w, const char* name, int row, int pair) {
        w->setObjectName(QString::fromLatin1(name));
        grid->addWidget(w, row, pair * 2 + 1);
        return w;
    }
    // The argument col is a pair index from 0 to 3, not a grid column: 3 puts the label in column
    // 6 and the editor in column 7. The editor comes back with its own type, so it can be assigned
    // to a member without a cast. Pass labelOut only where the frame keeps the label for later
    // use.
    template <class W>
    W* pair(W* w, const char* name, const char* labelName, const QString& caption, int row, int col,
            QLabel** labelOut = nullptr) {
        QLabel* l = label(labelName, caption, row, col);
        l->setBuddy(w);
        if (labelOut) *labelOut = l;
        return put(w, name, row, col);
    }
};

QLineEdit* Line(QWidget* parent, int maxLength, bool readOnly = false) {
    QLineEdit* e = LimitedLine(parent, maxLength);
    e->setReadOnly(readOnly);
    return e;
}

// Amount editors start at "0" rather than blank. Read-only stops typing but not setText, which is
// how FillHeaderFromSource writes into the locked ones.
QLineEdit* Amount(QWidget* parent, bool readOnly, const QString& hint = QString()) {
    auto* e = Line(parent, 50, readOnly);
    e->setText(QStringLiteral("0"));
    if (!hint.isEmpty()) e->setToolTip(hint);
    return e;
}

// Read-only keeps typed text out, so the text and the id that setChoice hands over together cannot
// drift apart by typing.
PopupEdit* Popup(QWidget* parent) {
    auto* p = new PopupEdit(parent);
    p->setReadOnly(true);
    p->setPlaceholderText(QStringLiteral("下拉选择"));
    p->setToolTip(QStringLiteral("下拉选择"));
    return p;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumWidth(90);
    return b;
}

}  // namespace

// Sets two palette roles because a line edit draws its content with Text and a label with
// WindowText, so the same call serves both. It starts from the widget's own palette to keep the
// other roles, and without a colour group the colour holds for the disabled state too.
void SetTextColour(QWidget* w, const QColor& c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

// Has to run before BuildLines, which hands the two picker panels made here to the grid, and
// before BuildBottom, which puts GridPanel1 into the frame's layout.
void TFrm_SS_SaleInfo1::BuildHeader() {
    GridPanel1 = new QWidget(this);
    GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    auto* g = new QGridLayout(GridPanel1);
    g->setContentsMargins(4, 0, 4, 0);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(2);
    SetPairColumns(g);
    // Row 0 is for the title, rows 1 to 5 are for the editors, and row 6 holds no widget and only
    // leaves a gap. The minimum heights come to 50 + 5 * 30 + 10 = 210 pixels before spacing.
    g->setRowMinimumHeight(0, 50);
    for (int r = 1; r <= 5; ++r) g->setRowMinimumHeight(r, 30);
    g->setRowMinimumHeight(6, 10);

    LB_BillTitle = new QLabel(QStringLiteral("收款收据"), GridPanel1);
    LB_BillTitle->setObjectName(QStringLiteral("LB_BillTitle"));
    QFont title(QStringLiteral("楷体"));
    // The size is in pixels, like the 50 pixel row that holds the title, so the two stay in
    // proportion whatever the font resolution.
    title.setPixelSize(35);
    title.setBold(true);
    title.setUnderline(true);
    LB_BillTitle->setFont(title);
    LB_BillTitle->setAlignment(Qt::AlignCenter);
    // Spans all nine columns, the margin column included, so the title is centred over the whole
    // panel and not just over the pairs.
    g->addWidget(LB_BillTitle, 0, 0, 1, 9);

    Pairs p{g, GridPanel1};
    // The two indicators share the columns of pair 0 in row 1, which is why the date starts at
    // pair 1. The stretch behind them keeps them at the left edge.
    auto* rings = new QWidget(GridPanel1);
    auto* ringsLay = new QHBoxLayout(rings);
    ringsLay->setContentsMargins(0, 0, 0, 0);
    AID_Cmmon = JobIndicator(rings, "AID_Cmmon");
    AID_Label = JobIndicator(rings, "AID_Label");
    ringsLay->addWidget(AID_Cmmon);
    ringsLay->addWidget(AID_Label);
    ringsLay->addStretch(1);
    g->addWidget(rings, 1, 0, 1, 2);
    DateTimePicker1 = p.pair(new DateBox(GridPanel1), "DateTimePicker1", "Label2", QStringLiteral("开单日期："), 1, 1, &Label2);
    Edit1 = p.pair(Line(GridPanel1, 50), "Edit1", "Label3", QStringLiteral("单据编号："), 1, 2, &Label3);
    EditOP = p.pair(Line(GridPanel1, 50, true), "EditOP", "Label4", QStringLiteral("开单人："), 1, 3, &Label4);
    SetTextColour(EditOP, Qt::gray);

    Box_House = p.pair(Popup(GridPanel1), "Box_House", "Label1", QStringLiteral("门牌号："), 2, 0, &Label1);
    SetTextColour(Box_House, Qt::red);
    // Label1 is filled in by the pair call for Box_House, so colouring it has to come after that
    // call.
    SetTextColour(Label1, Qt::red);
    Edit_Company = p.pair(Line(GridPanel1, 100, true), "Edit_Company", "Label5", QStringLiteral("业主姓名："), 2, 1);
    Edit5 = p.pair(Line(GridPanel1, 50), "Edit5", "Label6", QStringLiteral("联系人："), 2, 2);
    Edit3 = p.pair(Line(GridPanel1, 100), "Edit3", "Label7", QStringLiteral("联系电话："), 2, 3);

    Edit9 = p.pair(Line(GridPanel1, 50, true), "Edit9", "Label9", QStringLiteral("物业状态："), 3, 0);
    Edit8 = p.pair(Line(GridPanel1, 50, true), "Edit8", "Label10", QStringLiteral("面积："), 3, 1);
    Edit17 = p.pair(Line(GridPanel1, 50, true), "Edit17", "Label11", QStringLiteral("单元："), 3, 2);
    Edit6 = p.pair(Line(GridPanel1, 50, true), "Edit6", "Label12", QStringLiteral("楼层："), 3, 3);

    Box_ZG = p.pair(Popup(GridPanel1), "Box_ZG", "Label13", QStringLiteral("主管："), 4, 0);
    Box_KJ = p.pair(Popup(GridPanel1), "Box_KJ", "Label14", QStringLiteral("会计："), 4, 1);
    Box_SKR = p.pair(Popup(GridPanel1), "Box_SKR", "Label15", QStringLiteral("收款人："), 4, 2);
    Box_YWY = p.pair(Popup(GridPanel1), "Box_YWY", "Label16", QStringLiteral("业务员："), 4, 3);

    Box_Department = p.pair(Popup(GridPanel1), "Box_Department", "Label18", QStringLiteral("所属小区："), 5, 0, &Label18);
    Box_SKFS = p.pair(Popup(GridPanel1), "Box_SKFS", "Label8", QStringLiteral("收款方式："), 5, 1, &Label8);
    Box_Section = p.pair(Popup(GridPanel1), "Box_Section", "Label17", QStringLiteral("收费区间："), 5, 2, &Label17);
    Edit2 = p.pair(new QComboBox(GridPanel1), "Edit2", "Label19", QStringLiteral("备注："), 5, 3);
    // This must come before the lineEdit() call below, since a combo box has no line edit until it
    // is editable.
    Edit2->setEditable(true);
    // Pressing Enter on a typed remark keeps it as text and does not add it to the drop-down list.
    Edit2->setInsertPolicy(QComboBox::NoInsert);
    Edit2->lineEdit()->setMaxLength(255);

    // Neither picker panel is put into a layout here. They are children of the frame, and each
    // picker is a child of its panel, so all are destroyed with the frame.
    PL_TwoQuery = HiddenPanel(this, "PL_TwoQuery", QSize(300, 260));
    Frm_AA_TwoQuery1 = new TFrm_AA_TwoQuery(PL_TwoQuery);
    Frm_AA_TwoQuery1->setObjectName(QStringLiteral("Frm_AA_TwoQuery1"));
    PL_OneQuery = HiddenPanel(this, "PL_OneQuery", QSize(300, 260));
    Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
    Frm_AA_OneQuery1->setObjectName(QStringLiteral("Frm_AA_OneQuery1"));
}

// Builds the button bar and the editable grid over FDM_Detail1. The panels from BuildHeader must
// exist by now, while the frame's layout takes in the bar and the grid only in BuildBottom.
void TFrm_SS_SaleInfo1::BuildLines() {
    Panel7 = new QFrame(this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    auto* bar = new QHBoxLayout(Panel7);
    bar->setContentsMargins(4, 2, 4, 2);
    SpBtAdd = MakeIconButton(Panel7, "SpBtAdd", QStringLiteral("添加(&A)"), IconKind::RecordAdd);
    SpBtDelete = MakeIconButton(Panel7, "SpBtDelete", QStringLiteral("删除(&D)"), IconKind::RecordDelete);
    SpdOperator = MakeIconButton(Panel7, "SpdOperator", QStringLiteral("其它操作"), IconKind::DropDownArrow);
    SpdBillCnt = MakeIconButton(Panel7, "SpdBillCnt", QStringLiteral("业主历史收据"), IconKind::ReceiptQuery);
    Label28 = new QLabel(QStringLiteral("*点击查看详细新客户收费步骤"), Panel7);
    Label28->setObjectName(QStringLiteral("Label28"));
    Label28->setToolTip(QStringLiteral("点击查看详细信息"));
    Label28->setCursor(Qt::PointingHandCursor);
    // The label is hidden but still added to the bar below; a hidden widget takes no room in a
    // layout until it is shown.
    Label28->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{SpBtAdd, SpBtDelete, SpdOperator, SpdBillCnt}) bar->addWidget(w);
    bar->addStretch(1);
    bar->addWidget(Label28);

    cxGrid2 = new DataGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGDBTV_D1 = cxGrid2->view();
    cxGDBTV_D1->setObjectName(QStringLiteral("cxGDBTV_D1"));
    // The model works on the frame's own FDM_Detail1, the same table that CopySourceLines fills
    // and the text receipt reads, so there is no second set of lines to keep in step.
    model_ = new MemTableModel(&FDM_Detail1, this);
    cxGrid2->setSourceModel(model_);
    cxGrid2->setEditable(true);
    cxGrid2->setAllowAppend(true);
    // With sorting off, a click on a column heading cannot rearrange the lines, so an inserted row
    // keeps its place among its neighbours.
    cxGrid2->setSortingEnabled(false);
    cxGrid2->setFooterVisible(true);
    cxGrid2->setCheckBoxSelection(false);
    cxGrid2->setIndicatorWidth(35);
    cxGrid2->setRowsFitText(true);
    // A new row starts as one unit at price 0, so quantity times price is 1 * 0 = 0 until a price
    // is entered. The lambda uses only the table it is given and captures nothing.
    cxGrid2->newRowDefaults = [](MemTable& t) {
        t.field("qty").setFloat(1);
        t.field("price").setFloat(0);
    };
    // Slot 0 gets PL_OneQuery and slot 1 PL_TwoQuery, the reverse of the order in which
    // BuildHeader creates them.
    cxGrid2->setPopupControl(0, PL_OneQuery);
    cxGrid2->setPopupControl(1, PL_TwoQuery);
}

// Lays the amounts out in three rows of four pairs, leaving the last pair of row 2 empty. From
// Edit20 on, the reading order of the grid is the order in which FillHeaderFromSource writes its
// eight amounts, so a change to one should be checked against the other.
void TFrm_SS_SaleInfo1::BuildTotals() {
    GridPanel2 = new QWidget(this);
    GridPanel2->setObjectName(QStringLiteral("GridPanel2"));
    auto* g = new QGridLayout(GridPanel2);
    g->setContentsMargins(4, 2, 4, 2);
    g->setHorizontalSpacing(4);
    g->setVerticalSpacing(2);
    SetPairColumns(g);
    for (int r = 0; r < 3; ++r) g->setRowMinimumHeight(r, 30);
    Pairs p{g, GridPanel2};
    Edit18 = p.pair(Amount(GridPanel2, true, QStringLiteral("*提示：双击当前欠款输入框可自动将当前欠款输入到补交欠款中    ")),
                    "Edit18", "Label30", QStringLiteral("当前欠款："), 0, 0);
    Edit4 = p.pair(Amount(GridPanel2, true), "Edit4", "Label31", QStringLiteral("押金余额："), 0, 1);
    Edit7 = p.pair(Amount(GridPanel2, true), "Edit7", "Label32", QStringLiteral("预交余额："), 0, 2);
    Edit20 = p.pair(Amount(GridPanel2, true), "Edit20", "Label33", QStringLiteral("项目金额："), 0, 3);
    Edit19 = p.pair(Amount(GridPanel2, false,
                           QStringLiteral("*提示：双击补交欠款输入框可自动将补交欠款合计(本次应收+补交欠款)到本次实收中    ")),
                    "Edit19", "Label34", QStringLiteral("补交欠款："), 1, 0);
    Edit10 = p.pair(Amount(GridPanel2, false), "Edit10", "Label35", QStringLiteral("滞纳金："), 1, 1);
    Edit11 = p.pair(Amount(GridPanel2, true), "Edit11", "Label36", QStringLiteral("总金额："), 1, 2);
    Edit12 = p.pair(Amount(GridPanel2, false), "Edit12", "Label37", QStringLiteral("预交抵扣："), 1, 3);
    Edit13 = p.pair(Amount(GridPanel2, false), "Edit13", "Label38", QStringLiteral("优惠金额："), 2, 0);
    Edit14 = p.pair(Amount(GridPanel2, true), "Edit14", "Label39", QStringLiteral("本次应收："), 2, 1);
    Edit15 = p.pair(Amount(GridPanel2, false, QStringLiteral("*提示：双击本次实收输入框可自动将本次应收输入到本次实收中    ")),
                    "Edit15", "Label40", QStringLiteral("本次实收："), 2, 2);
    // These are exactly the six editors created read-only above; grey marks them as not for
    // typing. Keep this list in step with the flags passed to Amount.
    for (QLineEdit* e : {Edit18, Edit4, Edit7, Edit20, Edit11, Edit14}) SetTextColour(e, Qt::darkGray);
}

// Call this last of the four panel builders: besides the bottom bar it creates the frame's own
// layout and adds the header, lines and totals widgets, which must all exist by then.
void TFrm_SS_SaleInfo1::BuildBottom() {
    Panel8 = new QFrame(this);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    auto* bar = new QHBoxLayout(Panel8);
    bar->setContentsMargins(4, 4, 4, 4);
    Label29 = new QLabel(QStringLiteral("打印样式："), Panel8);
    Label29->setObjectName(QStringLiteral("Label29"));
    BoxPrintStyle = new QComboBox(Panel8);
    BoxPrintStyle->setObjectName(QStringLiteral("BoxPrintStyle"));
    BoxPrintStyle->setMaxVisibleItems(50);
    Label29->setBuddy(BoxPrintStyle);
    bar->addWidget(Label29);
    bar->addWidget(BoxPrintStyle);
    // The stretch pushes the buttons in Panel9 to the right edge, while the print style stays at
    // the left.
    bar->addStretch(1);
    Panel9 = new QFrame(Panel8);
    Panel9->setObjectName(QStringLiteral("Panel9"));
    auto* buttons = new QHBoxLayout(Panel9);
    buttons->setContentsMargins(0, 0, 0, 0);
    BitBtn4 = Button(Panel9, "BitBtn4", QStringLiteral("新单(&N)"));
    BitBtn1 = Button(Panel9, "BitBtn1", QStringLiteral("保存(&S)"));
    BitBtn3 = Button(Panel9, "BitBtn3", QStringLiteral("退出(&C)"));
    CheckBox1 = new QCheckBox(QStringLiteral("打印单据"), Panel9);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn4, BitBtn1, BitBtn3, CheckBox1}) buttons->addWidget(w);
    bar->addWidget(Panel9);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->setSpacing(2);
    lay->addWidget(GridPanel1);
    lay->addWidget(Panel7);
    // The grid alone has a stretch factor, so it takes the spare height when the frame grows and
    // the panels around it keep to their own.
    lay->addWidget(cxGrid2, 1);
    lay->addWidget(GridPanel2);
    lay->addWidget(Panel8);
}

// Fills the menu and registers its shortcuts on the frame. Nothing here attaches DetailPop1 to the
// grid or connects the actions made by the item helper.
void TFrm_SS_SaleInfo1::BuildMenu() {
    DetailPop1 = new QMenu(this);
    DetailPop1->setObjectName(QStringLiteral("DetailPop1"));
    auto item = [this](const char* name, const QString& caption, const QKeySequence& keys) {
        QAction* a = DetailPop1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        // An empty key sequence, as N7 and N8 pass, leaves the action in the menu only and does
        // not add it to the frame.
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            // The keys act only while the focus is in this frame or one of its children, so two
            // frames in the same window do not compete for them.
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);  // the keys work anywhere in the frame, the menu closed
        }
        return a;
    };
    // This action comes ready-made with its own callback, so it is added by hand instead of
    // through the item helper. The callback captures the frame and calls StartLinesThread.
    N1 = CreateGridColCfgAction(QStringLiteral("收据查询明细1"), this, [this] { StartLinesThread(); });
    N1->setObjectName(QStringLiteral("N1"));
    DetailPop1->addAction(N1);
    DetailPop1->addSeparator();
    N3 = item("N3", QStringLiteral("新增一行"), QKeySequence(Qt::CTRL | Qt::Key_A));
    N4 = item("N4", QStringLiteral("插入一行"), QKeySequence(Qt::CTRL | Qt::Key_I));
    N5 = item("N5", QStringLiteral("删除一行"), QKeySequence(Qt::CTRL | Qt::Key_D));
    N13 = item("N13", QStringLiteral("删除全部行"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    DetailPop1->addSeparator();
    N11 = item("N11", QStringLiteral("批量选择收费项目"), QKeySequence(Qt::Key_F2));
    DetailPop1->addSeparator();
    N7 = item("N7", QStringLiteral("导出明细到文件"), QKeySequence());
    N8 = item("N8", QStringLiteral("导出收款信息到粘贴板"), QKeySequence());
    N8->setVisible(false);  // the text receipt is not offered in the menu
}

}  // namespace qv
