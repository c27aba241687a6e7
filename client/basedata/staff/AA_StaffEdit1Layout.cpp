// The staff editor's controls: the four top edits, the two pages, the button
// column with the login flags and the job indicators, and the hidden panel of
// the area drop-down.
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/basedata/patterns/EditorLayout.h"
#include "client/basedata/patterns/EditorPages.h"
#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/basedata/staff/AA_StaffEdit1.h"
#include "client/basedata/staff/RightsGrid.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DateBox.h"
#include "client/platform/widgets/PopupEdit.h"

namespace qv {

namespace {

// Used by Flag for the boxes created with redBold: CB_GLY, CB_PDL and CB_MDL.
const QString kRedBold = QStringLiteral("color: #ff0000; font-weight: bold;");

// SetComboText depends on these boxes being editable, because setEditText has no effect on a combo
// box that is not.
QComboBox* Choices(QWidget* parent, const QStringList& items) {
    auto* b = new QComboBox(parent);
    b->setEditable(true);  // any text may be typed
    // Otherwise Enter in an editable box would add the typed text to its list of choices.
    b->setInsertPolicy(QComboBox::NoInsert);
    b->addItems(items);
    // Adding the items has made the first one current; -1 leaves the box empty instead of
    // preselecting a choice.
    b->setCurrentIndex(-1);
    return b;
}

// Creates the box without placing it: the caller still has to add it to a layout.
QCheckBox* Flag(QWidget* parent, const char* name, const QString& caption, bool redBold = false) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    if (redBold) c->setStyleSheet(kRedBold);
    return c;
}

}  // namespace

void TFrm_AA_StaffEdit1::BuildControls() {
    MakeTopEdits(this, RequiredLook::LabelSheet,
                 {QStringLiteral("员工姓名："), QStringLiteral("员工编号"), "Edit4", QStringLiteral("联系电话："), false},
                 GridPanel1, Edit1, Edit2, Edit3, Edit4);
    // Fills PageControl1 and GridPanel2, which are null before this call; the page's controls
    // below take GridPanel2 as their parent.
    QGridLayout* g = MakeBasicPage(this, PageControl1, GridPanel2);
    // eventFilter passes this widget to setCurrentWidget, so it has to be the tab page itself and
    // not the panel inside it.
    TabSheet1 = GridPanel2->parentWidget();
    // The numbers given to put are row and column and, where present, how many columns the control
    // takes: Edit11 starts row 4 at column 0 and is 2 wide, so Edit12 follows at column 2.
    FormCells c{g, GridPanel2, RequiredLook::LabelSheet};
    // Each call makes a new box, one for each of the three dates.
    auto date = [this] { return new DateBox(GridPanel2); };
    Edit_D1 = c.put(date(), "Edit_D1", QStringLiteral("出生日期："), 0, 0);
    Box_Sex = c.put(Choices(GridPanel2, StaffSexes()), "Box_Sex", QStringLiteral("性别："), 0, 1);
    Edit5 = c.put(LimitedLine(GridPanel2, 50), "Edit5", QStringLiteral("籍贯："), 0, 2);
    Box_EDU = c.put(Choices(GridPanel2, StaffEducations()), "Box_EDU", QStringLiteral("学历："), 1, 0);
    Edit6 = c.put(LimitedLine(GridPanel2, 50), "Edit6", QStringLiteral("专业："), 1, 1);
    Edit7 = c.put(LimitedLine(GridPanel2, 50), "Edit7", QStringLiteral("毕业院校："), 1, 2);
    Edit8 = c.put(LimitedLine(GridPanel2, 50), "Edit8", QStringLiteral("职务："), 2, 0);
    auto* area = new PopupEdit(GridPanel2);
    area->setPlaceholderText(QStringLiteral("下拉选择"));
    Box_Department = c.put(area, "Box_Department", QStringLiteral("所属小区："), 2, 1);
    Edit_D2 = c.put(date(), "Edit_D2", QStringLiteral("入职日期："), 2, 2);
    Edit_D3 = c.put(date(), "Edit_D3", QStringLiteral("离职日期："), 3, 0);
    Edit9 = c.put(LimitedLine(GridPanel2, 50), "Edit9", QStringLiteral("身份证号："), 3, 1);
    Edit10 = c.put(LimitedLine(GridPanel2, 50), "Edit10", QStringLiteral("邮编："), 3, 2);
    Edit11 = c.put(LimitedLine(GridPanel2, 50), "Edit11", QStringLiteral("地址："), 4, 0, 2);
    Edit12 = c.put(LimitedLine(GridPanel2, 50), "Edit12", QStringLiteral("微信："), 4, 2);
    Edit13 = c.put(LimitedLine(GridPanel2, 50), "Edit13", QStringLiteral("邮箱："), 5, 0, 2);
    Edit14 = c.put(LimitedLine(GridPanel2, 50), "Edit14", QStringLiteral("QQ："), 5, 2);
    Memo1 = new QTextEdit(GridPanel2);
    // Form saves toPlainText(), so formatting pasted into the box would be lost anyway.
    Memo1->setAcceptRichText(false);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Room for three lines plus 12 pixels for frame and margins: a line spacing of 16 gives 16 * 3
    // + 12 = 60. It is measured once, with the font the box has now.
    Memo1->setFixedHeight(Memo1->fontMetrics().lineSpacing() * 3 + 12);
    c.put(Memo1, "Memo1", QStringLiteral("备注："), 6, 0, 3);
    CB_GLY = Flag(GridPanel2, "CB_GLY", QStringLiteral("管理员标志 "), true);
    CB_ZG = Flag(GridPanel2, "CB_ZG", QStringLiteral("主管标志"));
    CB_KJ = Flag(GridPanel2, "CB_KJ", QStringLiteral("会计标志"));
    CB_SKR = Flag(GridPanel2, "CB_SKR", QStringLiteral("收款人标志"));
    CB_YWY = Flag(GridPanel2, "CB_YWY", QStringLiteral("业务员标志"));
    CB_LZ = Flag(GridPanel2, "CB_LZ", QStringLiteral("离职标志"));
    // The flags go straight into the grid, in rows 7 and 8 below the remark in row 6, using grid
    // columns 1, 3 and 5. The log label in row 9 spans columns 1 to 5 beneath them.
    g->addWidget(CB_GLY, 7, 1);
    g->addWidget(CB_ZG, 7, 3);
    g->addWidget(CB_KJ, 7, 5);
    g->addWidget(CB_SKR, 8, 1);
    g->addWidget(CB_YWY, 8, 3);
    g->addWidget(CB_LZ, 8, 5);
    LB_UpdateLog = MakeUpdateLogLabel(GridPanel2);
    g->addWidget(LB_UpdateLog, 9, 1, 1, 5, Qt::AlignLeft | Qt::AlignVCenter);
    AddBasicPage(PageControl1, GridPanel2, 3);

    CB_PDL = Flag(this, "CB_PDL", QStringLiteral("电脑登陆标志"), true);
    CB_MDL = Flag(this, "CB_MDL", QStringLiteral("手机登陆标志"), true);
    CB_MDL->hide();  // mobile clients log in elsewhere; the flag is kept as stored
    // Under the three buttons.
    ButtonColumn()->insertSpacing(3, 12);
    // The spacing takes a layout index of its own: the buttons hold 0 to 2, the spacing 3, and the
    // two flags 4 and 5.
    ButtonColumn()->insertWidget(4, CB_PDL);
    ButtonColumn()->insertWidget(5, CB_MDL);
    AID_Department = JobIndicator(this, "AID_Department");
    AID_Right = JobIndicator(this, "AID_Right");
    AID_Label = JobIndicator(this, "AID_Label");
    LayOutEditor(this, ButtonColumn(), GridPanel1, PageControl1, {AID_Department, AID_Right, AID_Label});

    PL_OneQuery = HiddenPanel(this, "PL_OneQuery", QSize(300, 260));
    // The picker lives in the hidden panel and must exist when the constructor attaches it to
    // Box_Department.
    Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
}

void TFrm_AA_StaffEdit1::BuildRightsPage() {
    // Created without a parent; addTab at the end hands it to the tab widget, which then owns it.
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto* lay = new QVBoxLayout(TabSheet2);
    lay->setContentsMargins(0, 0, 0, 0);
    LB_RightsFailed = new QLabel(QStringLiteral("员工权限读取失败，不能设置权限！请关闭窗口后重新打开。"), TabSheet2);
    LB_RightsFailed->setObjectName(QStringLiteral("LB_RightsFailed"));
    LB_RightsFailed->setAlignment(Qt::AlignCenter);
    LB_RightsFailed->setWordWrap(true);
    // palette() returns a read-only reference, so a copy is changed and set back. WindowText is
    // the role a label draws its text with.
    QPalette red = LB_RightsFailed->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LB_RightsFailed->setPalette(red);
    // Label and grid share this page, and ReadRights shows one while hiding the other; until a
    // read fails the label stays out of sight.
    LB_RightsFailed->hide();
    lay->addWidget(LB_RightsFailed);
    // The grid works on the window's own Rights through this pointer, so a change made there
    // directly becomes visible after a Refresh.
    StringGrid1 = new RightsGrid(&Rights, TabSheet2);
    lay->addWidget(StringGrid1);
    PageControl1->addTab(TabSheet2, QStringLiteral("权限设置"));
}

}  // namespace qv
