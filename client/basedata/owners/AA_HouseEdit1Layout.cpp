// The owner editor's controls: the four top edits, the two pages, the button
// column with the job indicators, and the three hidden drop-down panels.
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/basedata/owners/AA_HouseEdit1.h"
#include "client/basedata/patterns/EditorLayout.h"
#include "client/basedata/patterns/EditorPages.h"
#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/core/session/Globals.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DateBox.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/TreeView.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/platform/widgets/grid/GridHelpers.h"

namespace qv {

// Works from the inside out: top edits, basic page, items page, indicators, and last LayOutEditor,
// which arranges the finished parts. The panels and controls are member pointers that stay null
// until this has run.
void TFrm_AA_HouseEdit1::BuildControls() {
    MakeTopEdits(this, RequiredLook::LabelSheetAndText,
                 {QStringLiteral("业主姓名："), QStringLiteral("门牌号"), "Edit7", QStringLiteral("联系电话："), true},
                 GridPanel1, Edit1, Edit2, Edit3, Edit7);
    QGridLayout* g = MakeBasicPage(this, PageControl1, GridPanel2);
    // In the put calls below, the numbers after the caption are the row and the field position,
    // and an optional third is the number of positions covered. Edit12 with 1, 1, 2 stands in the
    // second row and covers the second and third positions.
    FormCells c{g, GridPanel2, RequiredLook::LabelSheetAndText};
    auto popup = [this](const QString& hint) {
        auto* p = new PopupEdit(GridPanel2);
        p->setPlaceholderText(hint);
        return p;
    };
    auto date = [this] { return new DateBox(GridPanel2); };
    const QString pickOrClear = QStringLiteral("下拉选择或双击删除");
    Box_Goodstype = c.put(popup(pickOrClear), "Box_Goodstype", QStringLiteral("类别："), 0, 0);
    Box_Sex = c.put(new QComboBox(GridPanel2), "Box_Sex", QStringLiteral("性别："), 0, 1);
    // ShowRecord counts on exactly these three items: it removes whatever follows index 2 and
    // selects index 0 for a new owner. Changing the list means changing it there too.
    Box_Sex->addItems({QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("未知")});
    Edit9 = c.put(LimitedLine(GridPanel2, 50), "Edit9", QStringLiteral("联系人："), 0, 2);
    Edit11 = c.put(LimitedLine(GridPanel2, 50), "Edit11", QStringLiteral("微信："), 1, 0);
    Edit12 = c.put(LimitedLine(GridPanel2, 50), "Edit12", QStringLiteral("身份证号："), 1, 1, 2);
    Edit_D5 = c.put(date(), "Edit_D5", QStringLiteral("出生日期："), 2, 0);
    Edit13 = c.put(LimitedLine(GridPanel2, 50), "Edit13", QStringLiteral("邮箱："), 2, 1, 2);
    Edit14 = c.put(LimitedLine(GridPanel2, 50), "Edit14", QStringLiteral("QQ："), 3, 0);
    Box_Department = c.put(popup(QStringLiteral("下拉选择")), "Box_Department", QStringLiteral("所属小区："), 3, 1);
    Box_HouseStatus = c.put(popup(pickOrClear), "Box_HouseStatus", QStringLiteral("物业状态："), 3, 2);
    Edit_D1 = c.put(date(), "Edit_D1", QStringLiteral("交房日期："), 4, 0);
    Edit_D2 = c.put(date(), "Edit_D2", QStringLiteral("装修起始："), 4, 1);
    Edit_D3 = c.put(date(), "Edit_D3", QStringLiteral("装修结束："), 4, 2);
    Edit_D4 = c.put(date(), "Edit_D4", QStringLiteral("入住日期："), 5, 0);
    Edit_D6 = c.put(date(), "Edit_D6", QStringLiteral("合同起始："), 5, 1);
    Edit_D7 = c.put(date(), "Edit_D7", QStringLiteral("合同截止："), 5, 2);
    Edit4 = c.put(LimitedLine(GridPanel2, 100), "Edit4", QStringLiteral("面积："), 6, 0);
    Edit5 = c.put(LimitedLine(GridPanel2, 50), "Edit5", QStringLiteral("单元："), 6, 1);
    Edit6 = c.put(LimitedLine(GridPanel2, 50), "Edit6", QStringLiteral("楼层："), 6, 2);
    Memo1 = new QPlainTextEdit(GridPanel2);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Room for three lines of text plus 12 pixels for frame and margins: a line spacing of 16
    // gives 3 * 16 + 12 = 60.
    Memo1->setFixedHeight(Memo1->fontMetrics().lineSpacing() * 3 + 12);
    c.put(Memo1, "Memo1", QStringLiteral("备注："), 7, 0, 3);
    CheckBox1 = c.put(new QCheckBox(GridPanel2), "CheckBox1", QStringLiteral("停用标志："), 8, 0);
    LB_UpdateLog = MakeUpdateLogLabel(GridPanel2);
    // Put straight into the grid because it has no caption of its own. It shares row 8 with the
    // check box, starting at grid column 2 and spanning four columns.
    g->addWidget(LB_UpdateLog, 8, 2, 1, 4, Qt::AlignLeft | Qt::AlignVCenter);
    AddBasicPage(PageControl1, GridPanel2, 3);

    // Created without a parent; addTab below hands the page to PageControl1, which then owns it
    // with its buttons and grid.
    auto* items = new QWidget;
    items->setObjectName(QStringLiteral("TabSheet2"));
    auto* itemsLay = new QVBoxLayout(items);
    itemsLay->setContentsMargins(4, 4, 4, 4);
    itemsLay->setSpacing(3);
    auto* bar = new QHBoxLayout;
    SpeedButton1 = MakeIconButton(items, "SpeedButton1", QStringLiteral("添加(&A)"), IconKind::RecordAdd);
    SpeedButton3 = MakeIconButton(items, "SpeedButton3", QStringLiteral("删除(&D)"), IconKind::RecordDelete);
    bar->addWidget(SpeedButton1);
    bar->addWidget(SpeedButton3);
    bar->addStretch(1);
    itemsLay->addLayout(bar);
    cxGrid2 = new DataGrid(items);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    // The stretch of 1 gives the grid all the height the button bar leaves.
    itemsLay->addWidget(cxGrid2, 1);
    PageControl1->addTab(items, QStringLiteral("固定收费项目"));

    // One indicator for each of the category tree, the fixed items and the captions, so each job
    // can show its own progress.
    AID_Tree = JobIndicator(this, "AID_Tree");
    AID_Price = JobIndicator(this, "AID_Price");
    AID_Label = JobIndicator(this, "AID_Label");
    LayOutEditor(this, ButtonColumn(), GridPanel1, PageControl1, {AID_Tree, AID_Price, AID_Label});
}

void TFrm_AA_HouseEdit1::BuildDetailGrid() {
    // The model is tied to the table before any data is read. Later reads refill the same
    // FDM_Detail1, so the grid never needs a new model.
    detailModel_ = new MemTableModel(&FDM_Detail1, this);
    cxGrid2->setSourceModel(detailModel_);
    SetDetailComboItems();
    cxGrid2->setEditable(true);
    cxGrid2->setAllowAppend(true);
    // The message about a row without a charge item counts rows in table order. With sorting off,
    // a click on a header cannot make the grid's order differ from that count.
    cxGrid2->setSortingEnabled(false);
    cxGrid2->setFooterVisible(false);
    cxGrid2->setCheckBoxSelection(false);
    cxGrid2->setIndicatorWidth(35);
    // A new item starts with quantity 1 and price 0. The function gets the table as its argument
    // and captures nothing, so it does not depend on this window.
    cxGrid2->newRowDefaults = [](MemTable& t) {
        t.field("qty").setFloat(1);
        t.field("price").setFloat(0);
    };
    ApplyGridStyles(cxGrid2);
}

// Replaces the whole column list on each call, first while building and again at show time. The
// three helpers below build on one another: number and names both start from col and then change
// the editor and its settings.
void TFrm_AA_HouseEdit1::SetDetailComboItems() {
    auto col = [](const char* field, const char* caption, int width, EditorKind editor = EditorKind::Text) {
        GridColumnSpec s;
        s.field = QString::fromLatin1(field);
        s.caption = QString::fromUtf8(caption);
        s.width = width;
        s.editor = editor;
        return s;
    };
    auto number = [&col](const char* field, const char* caption, int width, int decimals) {
        GridColumnSpec s = col(field, caption, width, EditorKind::Currency);
        s.decimals = decimals;
        // Builds one "#" per decimal: 4 gives "#.####", and 10, used for the price, gives "#."
        // with ten of them. The display therefore follows the decimals setting without a second
        // constant.
        s.displayFormat = QStringLiteral("#.") + QString(decimals, u'#');
        return s;
    };
    auto names = [&col](const char* field, const char* caption, int width, const QStringList& items) {
        GridColumnSpec s = col(field, caption, width, EditorKind::ImageCombo);
        s.readOnly = true;
        s.showDescriptions = true;
        // The value of an item is its position in the list, so a field holding 1 shows the second
        // name. The order of the names must therefore match the stored flags; reordering them
        // would change what existing rows show.
        for (int i = 0; i < items.size(); ++i) s.imageItems.push_back({i, items[i], -1});
        return s;
    };
    // The charge item columns change only through the picker of 收费编号.
    GridColumnSpec code = col("by_chargeitemno", "收费编号", 80, EditorKind::Popup);
    // Index 0 is also what the constructor passes when it attaches the two-column picker to this
    // grid.
    code.popupIndex = 0;
    GridColumnSpec name = col("by_chargeitemname", "收费名称", 80);
    // Read-only because the name belongs to the chosen charge item; typing here would part it from
    // its number.
    name.readOnly = true;
    GridColumnSpec amount = number("amt", "金额", 80, 4);
    // The amount keeps its column but is not shown to the user.
    amount.visible = false;
    // The number column must stay first: SpeedButton1Click opens cell 0 of a new row and expects
    // the picker there.
    cxGrid2->setColumns({code, name, names("by_chargeflag", "收费类型", 90, ChargeFlagNames),
                         names("by_cycleflag", "收费周期", 60, CycleFlagNames),
                         col("startdate", "起始日期", 90, EditorKind::Date), col("enddate", "截止日期", 90, EditorKind::Date),
                         number("startqty", "起码", 60, 4), number("endqty", "止码", 60, 4),
                         number("qty", "数量", 60, 4), number("price", "单价", 80, 10), amount,
                         col("remark", "说明", 200)});
}

void TFrm_AA_HouseEdit1::BuildDropDowns() {
    // The category panel comes as one set of panel, tree and two buttons; the constructor connects
    // the last three. Box_Goodstype must already exist, as the drop-down is made for it.
    const CategoryDropDown categories = MakeCategoryDropDown(this, Box_Goodstype);
    PL_TreeView = categories.panel;
    TreeView1 = categories.tree;
    SpBtClear = categories.clear;
    SpBtClose = categories.close;

    PL_OneQuery = HiddenPanel(this, "PL_OneQuery", QSize(300, 260));
    // Each picker form is a child of its panel, so Qt deletes it together with the panel.
    Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
    PL_TwoQuery = HiddenPanel(this, "PL_TwoQuery", QSize(300, 260));
    Frm_AA_TwoQuery1 = new TFrm_AA_TwoQuery(PL_TwoQuery);
}

}  // namespace qv
