/*
 * Shows and saves the one settings row for text messages. The first show fills the combo boxes and
 * starts a load job; the job reads the row into FDM_Edit1 and hands it to ShowSmsCfg, which keeps
 * a copy in loaded_ and fills the controls. A save takes a snapshot of the controls and the row's
 * key, inserts or updates in a second job, and copies the values to the session globals only when
 * the server reports no error. Jobs touch controls through Synchronize, and loadFailed_ blocks
 * saving after a failed read.
 */
#include "client/office/messages/SM_Cfg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/requests/Requests.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

namespace {

// Only displayed, on the 单据变量 tab, as a list the user can copy from; editing it does not change
// which variables are replaced in a message.
const char16_t* const kBillVariables =
    u"<门牌号> <业主姓名> <联系人> <联系电话> \n"
    u"<面积> <楼层> <物业状态> <押金余额>\n"
    u"<主管> <会计> <收款人> <业务员>  <业务部门>\n"
    u"<收款方式> <收费区间>  <备注> <应收金额> <实收金额> <大写金额>\n"
    u"<开单日期> <单据编号>  <开单人>\n"
    u"\n"
    u"<收费明细>\n"
    u"\n"
    u"<收费编号> <收费名称> <起始日期> <截止日期> <起码> <止码> <数量> \n"
    u"<单价> <金额> <说明>";

// The same kind of display text for the 提醒变量 tab, listing the variables for reminder templates.
const char16_t* const kWarnVariables =
    u"<门牌号> <业主姓名> <联系人> <联系电话> <微信> <QQ> <备注>\n"
    u"<交房日期> <入住日期> <押金余额> <预交余额> <当前欠款>  <最新交费>\n"
    u"\n"
    u"<收费编号> <收费名称> <起始日期> <截止日期> <起码> <止码> <数量> \n"
    u"<单价> <金额> <说明>\n"
    u"\n"
    u"<合同起始> <合同截止> \n"
    u"\n"
    u"<出生日期> <今年生日>";

const char16_t* const kDisclaimer =
    u"绝不允许使用本软件发送淫秽、色情、暴力、反动以及其他违法违规\n"
    u"的信息，如有上述行为的，我司不承担任何法律责任，但会配合网监\n"
    u"部门调查短信服务器自动记录的全部短信记录，且短信网关也会进行\n"
    u"过滤记录，并锁定账号，严重的会追究法律责任。";

QLabel* Caption(QWidget* parent, const QString& text, QRect at) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(at);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// The box is created without a parent; the addTab call that receives it makes the tab widget its
// owner.
QPlainTextEdit* ReadOnlyText(const char16_t* text, const QString& style) {
    auto* t = new QPlainTextEdit(QString::fromUtf16(text));
    t->setReadOnly(true);
    t->setStyleSheet(style);
    return t;
}

// findData returns -1 for a value without an item, which clears the selection. CurrentValues
// relies on that: a stored default format of 3 has no item here, so the box stays blank and a save
// sends 3 again.
void SelectByValue(QComboBox* box, int value) { box->setCurrentIndex(box->findData(value)); }

}  // namespace

TFrm_SM_Cfg::TFrm_SM_Cfg(QWidget* owner)
    : JobDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      steps(this) {
    SetUpForm(this, QStringLiteral("Frm_SM_Cfg"), QStringLiteral("短信参数设置(使用此功能需要向软件供应商购买短信账号并充值)"));
    setFixedSize(613, 493);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(6, 6, 601, 438);

    auto* settings = new QWidget;
    auto* group1 = new QGroupBox(QStringLiteral("短信自动发送方式及短信账号和密码"), settings);
    group1->setGeometry(6, 4, 583, 88);
    Caption(group1, QStringLiteral("发送方式："), QRect(8, 22, 70, 24));
    BoxSendType = new QComboBox(group1);
    BoxSendType->setObjectName(QStringLiteral("BoxSendType"));
    BoxSendType->setGeometry(80, 22, 200, 24);
    Caption(group1, QStringLiteral("默认格式："), QRect(296, 22, 70, 24));
    BoxDefaulttemplet = new QComboBox(group1);
    BoxDefaulttemplet->setObjectName(QStringLiteral("BoxDefaulttemplet"));
    BoxDefaulttemplet->setGeometry(368, 22, 200, 24);
    for (QComboBox* b : {BoxSendType, BoxDefaulttemplet}) {
        b->setEditable(false);
        b->setMaxVisibleItems(20);
    }
    Caption(group1, QStringLiteral("账号："), QRect(8, 54, 70, 24));
    Edit3 = new QLineEdit(group1);
    Edit3->setObjectName(QStringLiteral("Edit3"));
    Edit3->setGeometry(80, 54, 200, 24);
    Caption(group1, QStringLiteral("密码："), QRect(296, 54, 70, 24));
    MaskEdit2 = new QLineEdit(group1);
    MaskEdit2->setObjectName(QStringLiteral("MaskEdit2"));
    MaskEdit2->setGeometry(368, 54, 200, 24);
    MaskEdit2->setEchoMode(QLineEdit::Password);
    MaskEdit2->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    for (QLineEdit* e : {Edit3, MaskEdit2}) e->setMaxLength(50);

    auto* group2 = new QGroupBox(QStringLiteral("短信模板"), settings);
    group2->setGeometry(6, 96, 583, 310);
    auto* formatCaption = new QLabel(QStringLiteral("短信格式："), group2);
    formatCaption->setGeometry(10, 20, 80, 20);
    PageControl2 = new QTabWidget(group2);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl2->setGeometry(10, 42, 563, 214);
    // All eight tabs in view at once.
    PageControl2->setStyleSheet(QStringLiteral("QTabBar::tab { padding: 3px 7px; }"));
    // The order is fixed by the data: tab i edits templets[i], which ApplySmsCfg stores in
    // gSmsTemplet1 to gSmsTemplet6. Moving a name here would label the wrong template.
    const char16_t* names[] = {u"收费单", u"收费明细", u"业主提醒", u"收费提醒", u"合同提醒", u"生日提醒"};
    for (int i = 0; i < 6; ++i) {
        auto* memo = new QPlainTextEdit;
        memo->setObjectName(QStringLiteral("Memo%1").arg(i + 1));
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        Memo[static_cast<size_t>(i)] = memo;
        PageControl2->addTab(memo, QString::fromUtf16(names[i]));
    }
    const QString olive = QStringLiteral("QPlainTextEdit { color: #808000; font-weight: bold; }");
    PageControl2->addTab(ReadOnlyText(kBillVariables, olive), QStringLiteral("单据变量"));
    PageControl2->addTab(ReadOnlyText(kWarnVariables, olive), QStringLiteral("提醒变量"));
    auto* note1 = new QLabel(QStringLiteral("<>中的内容是系统变量，调用相关的格式后将自动替换单据中的内容。"), group2);
    note1->setGeometry(10, 262, 563, 20);
    note1->setStyleSheet(QStringLiteral("color: grey; text-decoration: underline;"));
    auto* note2 = new QLabel(QStringLiteral("提示：70个字符为一条短信计费！"), group2);
    note2->setGeometry(10, 284, 563, 20);
    note2->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    PageControl1->addTab(settings, QStringLiteral("参数设置"));

    auto* disclaimer = ReadOnlyText(kDisclaimer, QStringLiteral("QPlainTextEdit { color: red; font-weight: bold; "
                                                               "font-size: 19px; }"));
    disclaimer->setObjectName(QStringLiteral("Memo_Disclaimer"));
    PageControl1->addTab(disclaimer, QStringLiteral("免责声明"));

    BitBtn4 = new QPushButton(QStringLiteral("保存(&S)"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setGeometry(417, 453, 90, 30);
    BitBtn1 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(517, 453, 90, 30);
    // Without this, Enter in a field could press one of the buttons, since push buttons in a
    // dialog are auto-default unless told otherwise.
    for (QPushButton* b : {BitBtn4, BitBtn1}) b->setAutoDefault(false);

    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_SM_Cfg::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    // The template boxes are left out, so Enter still starts a new line there.
    for (QWidget* w : std::initializer_list<QWidget*>{BoxSendType, BoxDefaulttemplet, Edit3, MaskEdit2})
        w->installEventFilter(this);
    steps.setUseDialogWaitForm(true);
}

TFrm_SM_Cfg::~TFrm_SM_Cfg() = default;

void TFrm_SM_Cfg::FirstShow() {
    CentreOnScreen();
    // The items must be in place before the load starts, because ShowSmsCfg selects by their data
    // values.
    for (const SmsSendTypeItem& t : kSmsSendTypes) BoxSendType->addItem(QString::fromUtf16(t.text), t.value);
    BoxDefaulttemplet->addItem(QStringLiteral("收费单"), 0);
    // Adding the first item to an empty combo box selects it, so both boxes are cleared again;
    // until the row arrives they show no choice that could be taken for a stored one.
    BoxSendType->setCurrentIndex(-1);
    BoxDefaulttemplet->setCurrentIndex(-1);
    StartLoadCfgThread();
}

// Makes Enter walk through the form: send type, default format, account, password, then the save
// button. Enter from the numeric keypad arrives as a different key code, so both are tested.
bool TFrm_SM_Cfg::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == BoxSendType) BoxDefaulttemplet->setFocus();
            else if (watched == BoxDefaulttemplet) Edit3->setFocus();
            else if (watched == Edit3) MaskEdit2->setFocus();
            else if (watched == MaskEdit2) BitBtn4->setFocus();
            else return JobDialog::eventFilter(watched, e);
            // Reporting the key as handled keeps it from also reaching the control that has just
            // lost the focus.
            return true;
        }
    }
    return JobDialog::eventFilter(watched, e);
}

// Starts or ends the wait display. The focus is moved only when a wait ends and the caller asks
// for it: after a load the cursor goes to the end of the account, after a save it is left alone.
void TFrm_SM_Cfg::SetCfgBusy(bool on, const QString& text, bool focus) {
    steps.SetWaiting(on, text, 1);
    if (!on && focus) {
        Edit3->setFocus();
        Edit3->end(false);
    }
}

void TFrm_SM_Cfg::StartLoadCfgThread() {
    StartJob(this, [this] { LoadCfgJob(); });
}

void TFrm_SM_Cfg::LoadCfgJob() {
    try {
        Synchronize([this] { SetCfgBusy(true, gTextLoading, false); });
        // Sorting by smsconfigid in descending order puts the newest key first if the table holds
        // more than one row.
        GetPackData(FDM_Edit1, NHP_Edit1, 0, QStringLiteral("oa_smsconfig a"), QStringLiteral("*"),
                    QStringLiteral("smsconfigid desc"), 1, QString());
        Synchronize([this] { ShowSmsCfg(); });
    } catch (...) {
        // An exception skips ShowSmsCfg, so the flag has to be set here as well for BitBtn4Click
        // to refuse a save.
        Synchronize([this] { loadFailed_ = true; });
    }
    // Placed after the catch so that the wait ends on both the good and the failed path.
    Synchronize([this] { SetCfgBusy(false, QString(), true); });
}

void TFrm_SM_Cfg::ShowSmsCfg() {
    // A closed table is a read that failed: nothing is shown, and a save would
    // write a second row over the stored one, so it is refused.
    loadFailed_ = !FDM_Edit1.isOpen();
    if (loadFailed_) return;
    loaded_ = SmsCfgFromTable(FDM_Edit1);
    SelectByValue(BoxSendType, loaded_.sendType);
    SelectByValue(BoxDefaulttemplet, loaded_.defaultTemplet);
    Edit3->setText(loaded_.webName);
    // The server never returns the password: the box starts empty, and a save
    // with it empty keeps the stored one.
    MaskEdit2->clear();
    for (size_t i = 0; i < Memo.size(); ++i) Memo[i]->setPlainText(loaded_.templets[i]);
}

// Reads the controls, so it belongs on the main thread. loaded_ supplies only the two numbers
// whose box has no selection; the texts are taken as they stand, including an empty password.
SmsCfgValues TFrm_SM_Cfg::CurrentValues() const {
    SmsCfgValues v;
    // A box without a selection keeps the number that was loaded.
    v.sendType = BoxSendType->currentIndex() < 0 ? loaded_.sendType : BoxSendType->currentData().toInt();
    v.defaultTemplet =
        BoxDefaulttemplet->currentIndex() < 0 ? loaded_.defaultTemplet : BoxDefaulttemplet->currentData().toInt();
    v.webName = Edit3->text();
    v.webPwd = MaskEdit2->text();
    for (size_t i = 0; i < Memo.size(); ++i) v.templets[i] = Memo[i]->toPlainText();
    return v;
}

void TFrm_SM_Cfg::BitBtn4Click() {
    if (loadFailed_) {
        ShowHint(SmsCfgLoadFailedText());
        return;
    }
    StartSaveCfgThread();
}

void TFrm_SM_Cfg::StartSaveCfgThread() {
    // Both captures are evaluated here, before the job starts, so the job works on a fixed copy
    // and never reads the controls or the key from its own thread.
    StartJob(this, [this, v = CurrentValues(), key = SmsCfgKey(FDM_Edit1)] { SaveSmsCfg(v, key); });
}

// msg carries the result: it starts as the failure text, is replaced by the answer of InsertData
// or UpdateData, and an empty text means success.
void TFrm_SM_Cfg::SaveSmsCfg(const SmsCfgValues& v, int64_t key) {
    QString msg = QStringLiteral("保存失败！");
    try {
        Synchronize([this] { SetCfgBusy(true, gTextSaving, false); });
        // A key of 0 or less means there is no stored row to address, so one is inserted; with key
        // 12 the update is limited to smsconfigid=12.
        if (key <= 0) {
            msg = InsertData(1, FDM_Edit1, NHP_Edit1, QStringLiteral("oa_smsconfig"), SmsCfgFieldList(),
                             SmsCfgInsertValues(v), QString(), QStringLiteral("名称"), QStringLiteral("smsconfigid"), 0,
                             0, 0, QStringLiteral("oa_smsconfig"));
        } else {
            const QString k = QStringLiteral("smsconfigid=") + QString::number(key);
            msg = UpdateData(1, FDM_Edit1, NHP_Edit1, QStringLiteral("oa_smsconfig"), SmsCfgUpdateSet(v), k,
                             QStringLiteral("smsconfigid<0"), k, QStringLiteral("oa_smsconfig"),
                             QStringLiteral("smsconfigid"));
        }
    } catch (...) {
        msg = QStringLiteral("保存失败！");
    }
    // The wait ends before the result is handled, because success closes the dialog and failure
    // shows a message over it.
    Synchronize([this] { SetCfgBusy(false, QString(), false); });
    if (msg.isEmpty()) Synchronize([this, v] { ApplySmsCfg(v); });
    else Synchronize([msg] { ShowHint(msg); });
}

// Runs only after an accepted save, so a refused one leaves the session on its old settings. The
// values written are the snapshot that was sent, not a new reading of the controls.
// ComposerTemplate uses gSmsDefaultTemplet for its mode 3.
void TFrm_SM_Cfg::ApplySmsCfg(const SmsCfgValues& v) {
    gSmsSendType = v.sendType;
    gSmsDefaultTemplet = v.defaultTemplet;
    gSmsTemplet1 = v.templets[0];
    gSmsTemplet2 = v.templets[1];
    gSmsTemplet3 = v.templets[2];
    gSmsTemplet4 = v.templets[3];
    gSmsTemplet5 = v.templets[4];
    gSmsTemplet6 = v.templets[5];
    accept();
}

}  // namespace qv
