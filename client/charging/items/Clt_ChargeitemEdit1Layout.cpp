// The charge item editor's controls: the four top edits, the page
// "基本信息", the button column with the job indicators, and the two hidden
// drop-down panels.
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/charging/items/Clt_ChargeitemEdit1.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/TreeView.h"

namespace qv {

namespace {

// Label and control side by side in a grid of label and control columns.
struct Cells {
    QGridLayout* grid;
    QWidget* parent;
    QLabel* lastLabel = nullptr;
    template <class W>
    W* put(W* w, const char* name, const QString& caption, int row, int col, int colSpan = 1, bool red = false) {
        w->setObjectName(QString::fromLatin1(name));
        lastLabel = new QLabel(caption, parent);
        lastLabel->setObjectName(QStringLiteral("Label_") + QString::fromLatin1(name));
        lastLabel->setBuddy(w);
        if (red) {
            QPalette p = lastLabel->palette();
            p.setColor(QPalette::WindowText, Qt::red);
            lastLabel->setPalette(p);
            QPalette e = w->palette();
            e.setColor(QPalette::Text, Qt::red);
            w->setPalette(e);
        }
        grid->addWidget(lastLabel, row, col * 2, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(w, row, col * 2 + 1, 1, colSpan * 2 - 1);
        return w;
    }
};

QLineEdit* Line(QWidget* parent, int maxLength) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    return e;
}

QComboBox* List(QWidget* parent, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->addItems(items);
    c->setMaxVisibleItems(static_cast<int>(items.size()));
    return c;
}

ActivityIndicator* Indicator(QWidget* parent, const char* name) {
    auto* a = new ActivityIndicator(parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setFixedSize(24, 24);
    a->hide();
    return a;
}

QFrame* HiddenPanel(QWidget* parent, const char* name, QSize size) {
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->resize(size);
    p->hide();
    return p;
}

QGridLayout* Grid(QWidget* panel) {
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(8);
    return g;
}

}  // namespace

void TFrm_Clt_ChargeitemEdit1::BuildControls() {
    GridPanel1 = new QWidget(this);
    GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    QGridLayout* top = Grid(GridPanel1);
    Cells t{top, GridPanel1};
    Edit1 = t.put(Line(GridPanel1, 200), "Edit1", QStringLiteral("收费名称："), 0, 0, 1, true);
    Edit2 = t.put(Line(GridPanel1, 200), "Edit2", QStringLiteral("助记码："), 0, 1);
    Edit3 = t.put(Line(GridPanel1, 50), "Edit3", QStringLiteral("收费编号："), 1, 0, 1, true);
    Edit3->setPlaceholderText(QStringLiteral("收费编号为空，保存新增时系统自动编号"));
    Edit4 = t.put(Line(GridPanel1, 100), "Edit4", QStringLiteral("单价："), 1, 1);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto* basic = new QWidget;
    basic->setObjectName(QStringLiteral("TabSheet1"));
    auto* basicLay = new QVBoxLayout(basic);
    basicLay->setContentsMargins(8, 10, 8, 8);
    GridPanel2 = new QWidget(basic);
    GridPanel2->setObjectName(QStringLiteral("GridPanel2"));
    basicLay->addWidget(GridPanel2);
    basicLay->addStretch(1);
    QGridLayout* g = Grid(GridPanel2);
    Cells c{g, GridPanel2};
    auto popup = [this] {
        auto* p = new PopupEdit(GridPanel2);
        p->setPlaceholderText(QStringLiteral("下拉选择或双击删除"));
        return p;
    };
    Box_Goodstype = c.put(popup(), "Box_Goodstype", QStringLiteral("类别："), 0, 0);
    Box_ChargeFlag = c.put(List(GridPanel2, ChargeFlagNames), "Box_ChargeFlag", QStringLiteral("收费类型："), 0, 1);
    LB_ChargeFlag = c.lastLabel;
    Box_ChargeCycle = c.put(List(GridPanel2, CycleFlagNames), "Box_ChargeCycle", QStringLiteral("收费周期："), 1, 0);
    Box_Formula = c.put(popup(), "Box_Formula", QStringLiteral("收费公式："), 1, 1, 1, true);
    Box_Steptype = c.put(popup(), "Box_Steptype", QStringLiteral("阶梯方案："), 2, 0);
    Box_Chargegt = c.put(List(GridPanel2, GtFlagNames), "Box_Chargegt", QStringLiteral("公摊方式："), 2, 1);
    Edit6 = c.put(Line(GridPanel2, 50), "Edit6", QStringLiteral("公摊比例："), 3, 0);
    LB_Gtrate = c.lastLabel;
    Edit10 = c.put(Line(GridPanel2, 200), "Edit10", QStringLiteral("电表倍率："), 3, 1);
    LB_Dfrate = c.lastLabel;
    Memo1 = new QPlainTextEdit(GridPanel2);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFixedHeight(Memo1->fontMetrics().lineSpacing() * 4 + 12);
    c.put(Memo1, "Memo1", QStringLiteral("备注："), 4, 0, 2);
    CheckBox1 = c.put(new QCheckBox(GridPanel2), "CheckBox1", QStringLiteral("停用标志："), 5, 0);
    LB_UpdateLog = new QLabel(GridPanel2);
    LB_UpdateLog->setObjectName(QStringLiteral("LB_UpdateLog"));
    QPalette maroon = LB_UpdateLog->palette();
    maroon.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    LB_UpdateLog->setPalette(maroon);
    LB_UpdateLog->hide();
    g->addWidget(LB_UpdateLog, 5, 2, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    PageControl1->addTab(basic, QStringLiteral("基本信息"));

    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    left->addWidget(GridPanel1);
    left->addWidget(PageControl1, 1);
    AID_Tree = Indicator(this, "AID_Tree");
    AID_Label = Indicator(this, "AID_Label");
    auto* rings = new QHBoxLayout;
    rings->addWidget(AID_Tree);
    rings->addWidget(AID_Label);
    ButtonColumn()->addLayout(rings);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(12, 12, 12, 12);
    lay->setSpacing(14);
    lay->addLayout(left, 1);
    lay->addLayout(ButtonColumn());
}

void TFrm_Clt_ChargeitemEdit1::BuildDropDowns() {
    PL_TreeView = HiddenPanel(this, "PL_TreeView", QSize(260, 300));
    auto* treeLay = new QVBoxLayout(PL_TreeView);
    treeLay->setContentsMargins(2, 2, 2, 2);
    treeLay->setSpacing(2);
    TreeView1 = new TreeView(PL_TreeView);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setToolTip(QStringLiteral("双击或回车选择类别......"));
    TreeView1->setHeaderHidden(true);
    treeLay->addWidget(TreeView1, 1);
    auto* treeBar = new QHBoxLayout;
    SpBtClear = MakeIconButton(PL_TreeView, "SpBtClear", QStringLiteral("清空数据"), IconKind::Clear);
    SpBtClear->setToolTip(QStringLiteral("清空已选数据"));
    SpBtClose = MakeIconButton(PL_TreeView, "SpBtClose", QStringLiteral("退出"), IconKind::Close);
    treeBar->addWidget(SpBtClear);
    treeBar->addStretch(1);
    treeBar->addWidget(SpBtClose);
    treeLay->addLayout(treeBar);
    PL_TreeView->setFocusProxy(TreeView1);
    Box_Goodstype->setPopupControl(PL_TreeView);

    PL_OneQuery = HiddenPanel(this, "PL_OneQuery", QSize(300, 260));
    Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
}

}  // namespace qv
