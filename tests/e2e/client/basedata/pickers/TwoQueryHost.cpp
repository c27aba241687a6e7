/*
 * Builds a receipt window whose boxes and line grid get their values from two hidden drop-down
 * frames. The constructor does nearly all the work: it makes the edits and boxes, gives the line
 * table its fields and post hook, puts a model and grid over that table, and last attaches the
 * drop-downs. The attach calls come late because they are handed the pointers made before them.
 * From then on each post of a line passes through the hook, which reads the header edits and adds
 * to the record of posts.
 */
#include "tests/e2e/client/basedata/pickers/TwoQueryHost.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "client/basedata/pickers/AA_TwoQuery.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/PopupEdit.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "tests/support/client/ReceiptLines.h"

namespace qv::test {

namespace {

// Hands back the same pointer with its own type, so a widget can be made, named and stored in its
// member in one expression.
template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

void LineFields(MemTable& t) { qv::test::ReceiptLineFields(t); }

}  // namespace

ReceiptHost::ReceiptHost() {
    auto* form = new QFormLayout;
    // The box belongs to the window from the start, and the row is added to the receipt form only.
    // The statistics boxes further down go into another form, so they are made without this
    // helper.
    auto popup = [&](const char* name, const QString& caption) {
        auto* p = Named(new PopupEdit(this), name);
        form->addRow(caption, p);
        return p;
    };
    auto edit = [&](const char* name, const QString& caption) {
        auto* e = Named(new QLineEdit(this), name);
        form->addRow(caption, e);
        return e;
    };
    Box_House = popup("Box_House", QStringLiteral("门牌号："));
    Edit_Company = edit("Edit_Company", QStringLiteral("业主姓名："));
    Edit5 = edit("Edit5", QStringLiteral("联系人："));
    Edit3 = edit("Edit3", QStringLiteral("联系电话："));
    Box_Department = popup("Box_Department", QStringLiteral("所属小区："));
    Edit9 = edit("Edit9", QStringLiteral("物业状态："));
    Edit8 = edit("Edit8", QStringLiteral("面积："));
    Edit17 = edit("Edit17", QStringLiteral("单元："));
    Edit6 = edit("Edit6", QStringLiteral("楼层："));
    Edit18 = edit("Edit18", QStringLiteral("当前欠款："));
    Edit4 = edit("Edit4", QStringLiteral("押金余额："));
    Edit7 = edit("Edit7", QStringLiteral("预交余额："));
    Box_ZG = popup("Box_ZG", QStringLiteral("主管："));
    Box_SKR = popup("Box_SKR", QStringLiteral("收款人："));
    Box_KDR = popup("Box_KDR", QStringLiteral("开单人："));
    Box_Login = popup("Box_Login", QStringLiteral("操作员："));
    Box_Item = popup("Box_Item", QStringLiteral("收费项目："));
    auto* stats = new QFormLayout;
    Box_Company = Named(new PopupEdit(this), "Box_Company");
    StatName = Named(new QLineEdit(this), "StatName");
    StatLinkman = Named(new QLineEdit(this), "StatLinkman");
    StatPhone = Named(new QLineEdit(this), "StatPhone");
    StatDepartment = Named(new PopupEdit(this), "StatDepartment");
    stats->addRow(QStringLiteral("业主："), Box_Company);
    stats->addRow(QStringLiteral("业主姓名："), StatName);
    stats->addRow(QStringLiteral("联系人："), StatLinkman);
    stats->addRow(QStringLiteral("联系电话："), StatPhone);
    stats->addRow(QStringLiteral("所属小区："), StatDepartment);

    LineFields(FDM_Detail1);
    // The values are joined before the computation gets the same row by reference, so the record
    // shows what was there when the post began. An empty field still keeps its place: item 5 with
    // quantity 2, price 3 and no dates or readings gives "5|||||2|3".
    FDM_Detail1.beforePost = [this](MemTable& t) {
        QStringList v;
        for (const char* f : {"chargeitemid", "startdate", "enddate", "startqty", "endqty", "qty", "price"})
            v << QString::fromStdString(t.field(f).asString());
        posts << v.join(u'|');
        LineInputs in;
        // Area and floor are read at each post, not when the window is built, so a line posted
        // after the edits change is computed with the new texts.
        in.areaText = Edit8->text();
        in.floorText = Edit6->text();
        ComputeReceiptLine(t, in, tiers_);
    };
    cxGrid2 = Named(new DataGrid(this), "cxGrid2");
    model_ = new MemTableModel(&FDM_Detail1, this);
    cxGrid2->setSourceModel(model_);
    // Captions are decoded as UTF-8 because they hold Chinese text, while field names are plain
    // ASCII. A column gets a text editor unless another kind is passed.
    auto col = [](const char* field, const char* caption, EditorKind kind = EditorKind::Text) {
        GridColumnSpec s;
        s.field = QString::fromLatin1(field);
        s.caption = QString::fromUtf8(caption);
        s.editor = kind;
        s.width = 80;
        return s;
    };
    // This column has to stay first in the list below: the column drop-down is attached by index 0
    // together with this field name.
    GridColumnSpec code = col("by_chargeitemno", "收费编号", EditorKind::Popup);
    GridColumnSpec name = col("by_chargeitemname", "收费名称");
    name.readOnly = true;
    cxGrid2->setColumns({code, name, col("startdate", "起始日期", EditorKind::Date), col("enddate", "截止日期", EditorKind::Date),
                         col("qty", "数量"), col("price", "单价"), col("amt", "金额"), col("d_remark", "说明")});
    cxGrid2->setEditable(true);

    // Neither frame is put in a layout, so each keeps its 300 by 260 size and takes no room in the
    // window while hidden.
    PL_TwoQuery = Named(new QFrame(this), "PL_TwoQuery");
    PL_TwoQuery->resize(300, 260);
    PL_TwoQuery->hide();
    Frm_AA_TwoQuery1 = new TFrm_AA_TwoQuery(PL_TwoQuery);
    PL_TwoQuery2 = Named(new QFrame(this), "PL_TwoQuery2");
    PL_TwoQuery2->resize(300, 260);
    PL_TwoQuery2->hide();
    Frm_AA_TwoQuery2 = new TFrm_AA_TwoQuery(PL_TwoQuery2);

    TwoQueryOwnerControls receipt;
    receipt.linkman = Edit5;
    receipt.phone = Edit3;
    receipt.name = Edit_Company;
    receipt.area = Box_Department;
    receipt.lines = &FDM_Detail1;
    // The list follows the rows of the form, not the numbers in the names: Edit8 (面积) is second
    // and Edit6 (楼层) fourth, the two texts the post hook reads.
    receipt.info = {Edit9, Edit8, Edit17, Edit6, Edit18, Edit4, Edit7};
    AttachTwoQuery(Frm_AA_TwoQuery1, Box_House, QStringLiteral("v_aa_houselist"), QStringLiteral("houseid"),
                   QStringLiteral("*"), QString(), receipt);
    // The four staff boxes share view, key and field list; only the condition on the flags tells
    // them apart.
    const QString staffFields = QStringLiteral("staffid,tablecode,name,namecode,by_department");
    AttachTwoQuery(Frm_AA_TwoQuery1, Box_ZG, QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid"), staffFields,
                   QStringLiteral("zg_flag=1"));
    AttachTwoQuery(Frm_AA_TwoQuery1, Box_SKR, QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid"), staffFields,
                   QStringLiteral("sk_flag=1"));
    AttachTwoQuery(Frm_AA_TwoQuery1, Box_KDR, QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid"), staffFields,
                   QStringLiteral("(loginflag_p=1 or loginflag_m=1) "));
    AttachTwoQuery(Frm_AA_TwoQuery1, Box_Login, QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid"), staffFields,
                   QStringLiteral("loginflag=1"));
    AttachTwoQuery(Frm_AA_TwoQuery1, Box_Item, QStringLiteral("v_aa_chargeitemlist"), QStringLiteral("chargeitemid"));
    // Unlike the receipt's controls, these name no line table and no information edits, so this
    // attachment is given only the four statistics fields.
    TwoQueryOwnerControls filter;
    filter.linkman = StatLinkman;
    filter.phone = StatPhone;
    filter.name = StatName;
    filter.area = StatDepartment;
    AttachTwoQuery(Frm_AA_TwoQuery1, Box_Company, QStringLiteral("v_aa_houselist"), QStringLiteral("houseid"),
                   QStringLiteral("*"), QStringLiteral("1=1"), filter);
    AttachTwoQueryToColumn(Frm_AA_TwoQuery2, cxGrid2, 0, QStringLiteral("by_chargeitemno"),
                           QStringLiteral("v_aa_chargeitemlist"), QStringLiteral("chargeitemid"));

    auto* top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addLayout(stats, 1);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(cxGrid2, 1);
    resize(760, 700);
}

// The model is a child of the window and is deleted by the base class destructor, after the member
// table it points to is gone. Detaching here ends that link while both still exist.
ReceiptHost::~ReceiptHost() { model_->detach(); }

}  // namespace qv::test
