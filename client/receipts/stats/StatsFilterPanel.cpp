/*
 * Builds the filter panel of a statistics window: three tabbed pages of tick box, caption and
 * input, with a row of buttons below. The constructor builds the pages first, because the pickers
 * and connections attached afterwards need the finished widgets. Values copies the widgets'
 * contents into a StatsFilter without judging them; which entries become clauses is decided in
 * BuildStatsCondition. Default dates and the label captions are not set up by the constructor:
 * SetDefaultDates and StartStatsLabelThread have to be called for them.
 */
#include "client/receipts/stats/StatsFilterPanel.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/basedata/pickers/AA_OneQuery.h"
#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/core/jobs/Closures.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/layouts/GridLayouts.h"
#include "client/platform/widgets/ActivityIndicator.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/PopupEdit.h"

namespace qv {

namespace {

// The captions are read under this one layout name, the same one the detail window passes to its
// base.
const QString kLabelGrid = QStringLiteral("收据统计明细");

// One row of a page: the tick box (no text of its own), the caption right-aligned, the input.
class PageRows {
public:
    // The layout is installed on the panel at once, so widgets added later are placed by it. Only
    // column 2 stretches, which gives spare width to the inputs.
    explicit PageRows(QWidget* panel) : panel_(panel), grid_(new QGridLayout(panel)) {
        grid_->setContentsMargins(4, 6, 4, 6);
        grid_->setHorizontalSpacing(2);
        grid_->setVerticalSpacing(6);
        grid_->setColumnStretch(2, 1);
    }
    QCheckBox* add(const char* box, const char* caption, QWidget* input, QWidget* second = nullptr) {
        auto* b = new QCheckBox(panel_);
        b->setObjectName(QString::fromLatin1(box));
        auto* l = new QLabel(QString::fromUtf8(caption), panel_);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->addWidget(b, row_, 0);
        grid_->addWidget(l, row_, 1);
        // A second input shares the cell below the first, so a date range takes one grid row and
        // its tick box stands beside both pickers.
        if (second) {
            auto* pair = new QVBoxLayout;
            pair->setSpacing(2);
            pair->addWidget(input);
            pair->addWidget(second);
            grid_->addLayout(pair, row_, 2);
        } else {
            grid_->addWidget(input, row_, 2);
        }
        // Rows appear in the order of the add calls, whatever order the inputs were created in.
        ++row_;
        return b;
    }
    // Call it after the last add. With seven rows, 0 to 6, row_ is 7, so the empty row 7 takes the
    // spare height and the inputs stay together at the top.
    void finish() { grid_->setRowStretch(row_, 1); }

private:
    QWidget* panel_;
    QGridLayout* grid_;
    int row_ = 0;
};

QDateEdit* DatePicker(QWidget* parent, const char* name) {
    auto* d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

QLineEdit* TextEdit(QWidget* parent, const char* name, int maxLength = 0) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Zero keeps the line edit's own default limit.
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

PopupEdit* PickerBox(QWidget* parent, const char* name) {
    auto* p = new PopupEdit(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->setPlaceholderText(QStringLiteral("下拉选择"));
    return p;
}

// The popup frame is in no layout, so it needs a size of its own. The explicit hide keeps it from
// appearing together with its parent.
QFrame* HiddenPanel(QWidget* parent, const char* name) {
    auto* p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->resize(300, 260);
    p->hide();
    return p;
}

// The dates are copied even when the box is not ticked; DayRange looks at the tick first.
StatsFilter::Range Range(const QCheckBox* box, const QDateEdit* from, const QDateEdit* to) {
    return {box->isChecked(), from->date(), to->date()};
}
// Takes the line edit base, so the picker boxes go through here too, and the filter gets their
// visible text rather than a key.
StatsFilter::Text Text(const QCheckBox* box, const QLineEdit* edit) { return {box->isChecked(), edit->text()}; }

}  // namespace

StatsFilterPanel::StatsFilterPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Panel1"));
    BuildPages();
    AttachPickers();
    connect(SpeedButton26, &QToolButton::clicked, this, &StatsFilterPanel::SpeedButton26Click);
    connect(SpeedButton27, &QToolButton::clicked, this, &StatsFilterPanel::SpeedButton27Click);
}

void StatsFilterPanel::BuildPages() {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    GridPanel1 = new QWidget(PageControl1);
    GridPanel1->setObjectName(QStringLiteral("GridPanel1"));
    // PageRows is only a helper for filling the page: the layout and widgets belong to GridPanel1
    // and stay when p1 goes out of scope.
    PageRows p1(GridPanel1);
    DateTimePicker1 = DatePicker(GridPanel1, "DateTimePicker1");
    DateTimePicker2 = DatePicker(GridPanel1, "DateTimePicker2");
    DateTimePicker3 = DatePicker(GridPanel1, "DateTimePicker3");
    DateTimePicker4 = DatePicker(GridPanel1, "DateTimePicker4");
    DateTimePicker5 = DatePicker(GridPanel1, "DateTimePicker5");
    DateTimePicker6 = DatePicker(GridPanel1, "DateTimePicker6");
    Edit2 = TextEdit(GridPanel1, "Edit2");
    Box_KDR = PickerBox(GridPanel1, "Box_KDR");
    Box_Company = PickerBox(GridPanel1, "Box_Company");
    Box_BillState = new QComboBox(GridPanel1);
    Box_BillState->setObjectName(QStringLiteral("Box_BillState"));
    Box_BillState->addItems(StatsBillStateNames());
    // The default entry takes effect only once CheckBox7 is ticked; until then the state adds no
    // clause.
    Box_BillState->setCurrentIndex(kStatsBillStateDefault);
    CheckBox1 = p1.add("CheckBox1", "开单日期：", DateTimePicker1, DateTimePicker2);
    CheckBox2 = p1.add("CheckBox2", "审核时间：", DateTimePicker3, DateTimePicker4);
    CheckBox3 = p1.add("CheckBox3", "作废时间：", DateTimePicker5, DateTimePicker6);
    CheckBox4 = p1.add("CheckBox4", "单据编号：", Edit2);
    CheckBox5 = p1.add("CheckBox5", "开单人：", Box_KDR);
    CheckBox6 = p1.add("CheckBox6", "门牌号：", Box_Company);
    CheckBox7 = p1.add("CheckBox7", "单据状态：", Box_BillState);
    p1.finish();
    // The indicator is placed by fixed geometry over the page's corner, outside the grid, so
    // showing and hiding it does not move the rows.
    AID_Label = new ActivityIndicator(GridPanel1);
    AID_Label->setObjectName(QStringLiteral("AID_Label"));
    AID_Label->setGeometry(6, 6, 16, 16);
    AID_Label->hide();

    GridPanel2 = new QWidget(PageControl1);
    GridPanel2->setObjectName(QStringLiteral("GridPanel2"));
    PageRows p2(GridPanel2);
    Edit5 = TextEdit(GridPanel2, "Edit5");
    Edit3 = TextEdit(GridPanel2, "Edit3");
    Edit4 = TextEdit(GridPanel2, "Edit4");
    Box_SKR = PickerBox(GridPanel2, "Box_SKR");
    Box_Department = PickerBox(GridPanel2, "Box_Department");
    Box_SKFS = PickerBox(GridPanel2, "Box_SKFS");
    Edit1 = TextEdit(GridPanel2, "Edit1", 100);
    CheckBox8 = p2.add("CheckBox8", "联系人：", Edit5);
    CheckBox15 = p2.add("CheckBox15", "联系电话：", Edit3);
    CheckBox9 = p2.add("CheckBox9", "业主姓名：", Edit4);
    CheckBox11 = p2.add("CheckBox11", "收款人：", Box_SKR);
    CheckBox12 = p2.add("CheckBox12", "所属小区：", Box_Department);
    CheckBox13 = p2.add("CheckBox13", "收款方式：", Box_SKFS);
    CheckBox14 = p2.add("CheckBox14", "备注：", Edit1);
    p2.finish();

    // The criteria on this page concern receipt lines, not the header, and go through LineLike.
    GridPanel3 = new QWidget(PageControl1);
    GridPanel3->setObjectName(QStringLiteral("GridPanel3"));
    PageRows p3(GridPanel3);
    Edit7 = TextEdit(GridPanel3, "Edit7", 100);
    Edit8 = TextEdit(GridPanel3, "Edit8", 100);
    Edit6 = TextEdit(GridPanel3, "Edit6", 100);
    CheckBox18 = p3.add("CheckBox18", "收费编号：", Edit7);
    CheckBox25 = p3.add("CheckBox25", "收费名称：", Edit8);
    CheckBox19 = p3.add("CheckBox19", "说明：", Edit6);
    p3.finish();

    PageControl1->addTab(GridPanel1, QStringLiteral("统计条件1"));
    PageControl1->addTab(GridPanel2, QStringLiteral("统计条件2"));
    PageControl1->addTab(GridPanel3, QStringLiteral("统计条件3"));
    // The only box ticked at the start, so a first 统计 without changes is limited by the bill date
    // alone.
    CheckBox1->setChecked(true);

    SpeedButton26 = MakeIconButton(this, "SpeedButton26", QStringLiteral("全勾"), IconKind::RecordSave);
    SpeedButton27 = MakeIconButton(this, "SpeedButton27", QStringLiteral("全清"), IconKind::Clear);
    SpeedButton3 = MakeIconButton(this, "SpeedButton3", QStringLiteral("统计"), IconKind::Search);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 2, 4, 2);
    buttons->addWidget(SpeedButton26);
    buttons->addWidget(SpeedButton27);
    buttons->addStretch(1);
    buttons->addWidget(SpeedButton3);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(PageControl1);
    lay->addLayout(buttons);
}

// Needs the boxes and edits from BuildPages. One two-query form serves the opener, house and
// cashier boxes, and one one-query form serves area and payment, so each attachment brings its own
// table, key and, for the two-query form, its own filter.
void StatsFilterPanel::AttachPickers() {
    PL_TwoQuery = HiddenPanel(this, "PL_TwoQuery");
    Frm_AA_TwoQuery1 = new TFrm_AA_TwoQuery(PL_TwoQuery);
    PL_OneQuery = HiddenPanel(this, "PL_OneQuery");
    Frm_AA_OneQuery1 = new TFrm_AA_OneQuery(PL_OneQuery);
    const QString staff = QStringLiteral("v_aa_stafflist");
    const QString staffFields = QStringLiteral("staffid,tablecode,name,namecode,by_department");
    // Staff who may log in open receipts; cashiers are marked as such.
    AttachTwoQuery(Frm_AA_TwoQuery1, Box_KDR, staff, QStringLiteral("staffid"), staffFields,
                   QStringLiteral("(loginflag_p=1 or loginflag_m=1) "));
    // Only the house picker is given these controls. They sit on the second page while Box_Company
    // is on the first, so both pages must exist by now.
    TwoQueryOwnerControls owner;
    owner.name = Edit4;
    owner.linkman = Edit5;
    owner.phone = Edit3;
    owner.area = Box_Department;
    AttachTwoQuery(Frm_AA_TwoQuery1, Box_Company, QStringLiteral("v_aa_houselist"), QStringLiteral("houseid"),
                   QStringLiteral("*"), QStringLiteral("1=1"), owner);
    // Same table, key and fields as for the opener; only the filter differs.
    AttachTwoQuery(Frm_AA_TwoQuery1, Box_SKR, staff, QStringLiteral("staffid"), staffFields, QStringLiteral("sk_flag=1"));
    AttachOneQuery(Frm_AA_OneQuery1, Box_Department, QStringLiteral("aa_department"), QStringLiteral("departmentid"));
    AttachOneQuery(Frm_AA_OneQuery1, Box_SKFS, QStringLiteral("aa_chargetype"), QStringLiteral("chargetypeid"));
}

// All three ranges get the same days, ticked or not: on the 17th they run from the 1st to the 17th
// of that month. Values typed earlier are overwritten.
void StatsFilterPanel::SetDefaultDates(const QDate& today) {
    const QDate first = FirstDayOfMonth(today);
    for (QDateEdit* from : {DateTimePicker1, DateTimePicker3, DateTimePicker5}) from->setDate(first);
    for (QDateEdit* to : {DateTimePicker2, DateTimePicker4, DateTimePicker6}) to->setDate(today);
}

// The numbers in the names follow neither the rows nor each other: CheckBox8 belongs to Edit5 and
// CheckBox15 to Edit3. Each pair here must match its row in BuildPages, or a tick would switch on
// another row's text.
StatsFilter StatsFilterPanel::Values() const {
    StatsFilter f;
    f.billDate = Range(CheckBox1, DateTimePicker1, DateTimePicker2);
    f.auditDate = Range(CheckBox2, DateTimePicker3, DateTimePicker4);
    f.voidDate = Range(CheckBox3, DateTimePicker5, DateTimePicker6);
    f.billCode = Text(CheckBox4, Edit2);
    f.op = Text(CheckBox5, Box_KDR);
    f.houseNo = Text(CheckBox6, Box_Company);
    f.stateOn = CheckBox7->isChecked();
    // With nothing selected the index is -1, which State treats like 全部.
    f.state = Box_BillState->currentIndex();
    f.linkman = Text(CheckBox8, Edit5);
    f.phone = Text(CheckBox15, Edit3);
    f.ownerName = Text(CheckBox9, Edit4);
    f.cashier = Text(CheckBox11, Box_SKR);
    f.area = Text(CheckBox12, Box_Department);
    f.payment = Text(CheckBox13, Box_SKFS);
    f.remark = Text(CheckBox14, Edit1);
    f.itemNo = Text(CheckBox18, Edit7);
    f.itemName = Text(CheckBox25, Edit8);
    f.lineRemark = Text(CheckBox19, Edit6);
    return f;
}

// Ticked text criteria with empty inputs add no clause, but the three date ranges always do, and
// so does the state unless 全部 is selected.
void StatsFilterPanel::SpeedButton26Click() {
    for (QWidget* p : {GridPanel1, GridPanel2, GridPanel3}) SetPanelCheckBoxes(p, true);
}

// This clears the bill date as well, so the condition built next is just "1=1", with no limit on
// the period.
void StatsFilterPanel::SpeedButton27Click() {
    for (QWidget* p : {GridPanel1, GridPanel2, GridPanel3}) SetPanelCheckBoxes(p, false);
}

// The job keeps a plain pointer to the panel, so the panel must live until the job ends. Widget
// calls go through Synchronize because Qt allows them only on the GUI thread.
void StatsFilterPanel::StartStatsLabelThread(QWidget* jobWindow) {
    StartJob(jobWindow, [this] {
        Synchronize([this] {
            AID_Label->show();
            // Siblings created later would cover it, so it is brought to the front each time.
            AID_Label->raise();
            AID_Label->startAnimation();
        });
        // Captions are optional, so a failed read is swallowed here. Otherwise the exception would
        // skip the step below and leave the indicator running.
        try {
            ReadLabelCaptions(kLabelGrid, {GridPanel1, GridPanel2, GridPanel3});
        } catch (...) {
            // The captions stay as they are.
        }
        Synchronize([this] {
            AID_Label->stopAnimation();
            AID_Label->hide();
        });
    });
}

}  // namespace qv
