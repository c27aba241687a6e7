// The charge item editor's controls: the four top edits, the page
// "基本信息", the button column with the job indicators, and the two hidden
// drop-down panels.
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/basedata/patterns/EditorLayout.h"
#include "client/basedata/patterns/EditorPages.h"
#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/charging/items/Clt_ChargeitemEdit1.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/TreeView.h"

namespace qv {

namespace {

// Asks for a popup tall enough to show all entries without scrolling. The order of items matters:
// Form takes the current index as the value, so moving a name would give stored items another
// meaning.
QComboBox* List(QWidget* parent, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->addItems(items);
    c->setMaxVisibleItems(static_cast<int>(items.size()));
    return c;
}

}  // namespace

// Fills the member pointers from top to bottom. LayOutEditor comes last because it is handed the
// finished panels and indicators.
void TFrm_Clt_ChargeitemEdit1::BuildControls() {
    MakeTopEdits(this, RequiredLook::LabelPaletteAndText,
                 {QStringLiteral("收费名称："), QStringLiteral("收费编号"), "Edit4", QStringLiteral("单价："), false},
                 GridPanel1, Edit1, Edit2, Edit3, Edit4);
    // The whole hint of the code edit shows (the frame and the text margins come on top).
    Edit3->setMinimumWidth(Edit3->fontMetrics().horizontalAdvance(Edit3->placeholderText()) + 24);
    QGridLayout* g = MakeBasicPage(this, PageControl1, GridPanel2);
    FormCells c{g, GridPanel2, RequiredLook::LabelPaletteAndText};
    // Each call makes a new box, so the category, formula and tier scheme fields share nothing but
    // the hint text.
    auto popup = [this] {
        auto* p = new PopupEdit(GridPanel2);
        p->setPlaceholderText(QStringLiteral("下拉选择或双击删除"));
        return p;
    };
    Box_Goodstype = c.put(popup(), "Box_Goodstype", QStringLiteral("类别："), 0, 0);
    Box_ChargeFlag = c.put(List(GridPanel2, ChargeFlagNames), "Box_ChargeFlag", QStringLiteral("收费类型："), 0, 1);
    // lastLabel moves on with each put, so a label has to be kept directly after its own control.
    // One line later it would be the cycle's label, and LockFixedParts would grey the wrong
    // caption.
    LB_ChargeFlag = c.lastLabel;
    Box_ChargeCycle = c.put(List(GridPanel2, CycleFlagNames), "Box_ChargeCycle", QStringLiteral("收费周期："), 1, 0);
    // The 1 is the span, written out only to reach the last argument, which gives the formula its
    // red required look.
    Box_Formula = c.put(popup(), "Box_Formula", QStringLiteral("收费公式："), 1, 1, 1, true);
    Box_Steptype = c.put(popup(), "Box_Steptype", QStringLiteral("阶梯方案："), 2, 0);
    Box_Chargegt = c.put(List(GridPanel2, GtFlagNames), "Box_Chargegt", QStringLiteral("公摊方式："), 2, 1);
    Edit6 = c.put(LimitedLine(GridPanel2, 50), "Edit6", QStringLiteral("公摊比例："), 3, 0);
    LB_Gtrate = c.lastLabel;
    Edit10 = c.put(LimitedLine(GridPanel2, 200), "Edit10", QStringLiteral("电表倍率："), 3, 1);
    LB_Dfrate = c.lastLabel;
    Memo1 = new QPlainTextEdit(GridPanel2);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Room for four lines of text plus 12 pixels: with a line spacing of 15 the height is 15 * 4 +
    // 12 = 72.
    Memo1->setFixedHeight(Memo1->fontMetrics().lineSpacing() * 4 + 12);
    c.put(Memo1, "Memo1", QStringLiteral("备注："), 4, 0, 2);
    CheckBox1 = c.put(new QCheckBox(GridPanel2), "CheckBox1", QStringLiteral("停用标志："), 5, 0);
    LB_UpdateLog = new QLabel(GridPanel2);
    LB_UpdateLog->setObjectName(QStringLiteral("LB_UpdateLog"));
    QPalette maroon = LB_UpdateLog->palette();
    maroon.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    LB_UpdateLog->setPalette(maroon);
    // Stays hidden until ShowChargeItem finds a row to take the log text from.
    LB_UpdateLog->hide();
    // Goes straight into the grid, as it has no caption, and shares row 5 with CheckBox1.
    g->addWidget(LB_UpdateLog, 5, 2, 1, 2, Qt::AlignLeft | Qt::AlignVCenter);
    AddBasicPage(PageControl1, GridPanel2, 2);

    AID_Tree = JobIndicator(this, "AID_Tree");
    AID_Label = JobIndicator(this, "AID_Label");
    LayOutEditor(this, ButtonColumn(), GridPanel1, PageControl1, {AID_Tree, AID_Label});
}

// Has to run after BuildControls, which makes Box_Goodstype, and before the constructor's
// AttachOneQuery calls, which use the picker created here.
void TFrm_Clt_ChargeitemEdit1::BuildDropDowns() {
    const CategoryDropDown categories = MakeCategoryDropDown(this, Box_Goodstype);
    PL_TreeView = categories.panel;
    TreeView1 = categories.tree;
    SpBtClear = categories.clear;
    SpBtClose = categories.close;

    PL_OneQuery = HiddenPanel(this, "PL_OneQuery", QSize(300, 260));
    Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
}

}  // namespace qv
