/*
 * Queues one text message for a typed list of phone numbers. FirstShow loads the stock phrases on
 * a job; choosing one replaces the content box. Sending goes from BitBtn4Click, which checks the
 * right and both boxes, to StartQueueThread, which copies the input, to QueueTypedNumbers on the
 * job thread, which parses the numbers, posts them in batches and reports the result. Both jobs
 * touch widgets only inside Synchronize, and both end by lifting the wait state that SetSendBusy
 * set.
 */
#include "client/office/messages/Clt_SM_Send1.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <optional>

#include "client/core/jobs/Jobs.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/requests/Requests.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/platform/documents/TextDecode.h"
#include "client/office/messages/TypedNumbers.h"
#include "client/platform/model/MemTableModel.h"
#include "client/platform/widgets/FormFrame.h"
#include "common/protocol/Methods.h"

namespace qv {

namespace {

// One constant for the check and for the refusal text, so that the user is told of the very right
// that was tested.
constexpr char kRightQueue[] = "0102003";

QToolButton* Button(QWidget* parent, const char* name, const QString& text, QRect at) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setGeometry(at);
    b->setAutoRaise(true);
    return b;
}

QTextEdit* Box(QWidget* parent, const char* name, QRect at) {
    auto* e = new QTextEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Pasted text loses its formatting on entry, so the box shows just what toPlainText later
    // hands to the job.
    e->setAcceptRichText(false);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    e->setGeometry(at);
    return e;
}

void CaretToEnd(QTextEdit* e) {
    e->setFocus();
    e->moveCursor(QTextCursor::End);
}

}  // namespace

TFrm_Clt_SM_Send1::TFrm_Clt_SM_Send1(QWidget* owner)
    : JobDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint),
      steps(this) {
    SetUpForm(this, QStringLiteral("Frm_Clt_SM_Send1"), QStringLiteral("发送短信(严禁使用本软件发送非法短信)"));
    // Everything below is placed by fixed coordinates, which works only while the size is fixed.
    // The right-hand group starts at 368 and is 453 wide, ending at 821, 8 short of the window's
    // 829; a wider control means moving its neighbours by hand.
    setFixedSize(829, 468);

    GroupBox1 = new QGroupBox(QStringLiteral("接收手机号码和联系人"), this);
    GroupBox1->setGeometry(8, 6, 352, 412);
    LabelHint = new QLabel(QStringLiteral("提示：手机号码一行一个。若需填写联系人则可以通过逗号分隔，如：133XXXXXXXX,林先生"),
                           GroupBox1);
    LabelHint->setWordWrap(true);
    LabelHint->setGeometry(10, 20, 332, 36);
    RichEdit1 = Box(GroupBox1, "RichEdit1", QRect(10, 60, 332, 306));
    SpeedButton1 = Button(GroupBox1, "SpeedButton1", QStringLiteral("导入客户"), QRect(10, 374, 100, 28));
    SpeedButton2 = Button(GroupBox1, "SpeedButton2", QStringLiteral("清空号码"), QRect(126, 374, 100, 28));
    SpeedButton4 = Button(GroupBox1, "SpeedButton4", QStringLiteral("导入文本"), QRect(242, 374, 100, 28));

    GroupBox2 = new QGroupBox(QStringLiteral("发送内容"), this);
    GroupBox2->setGeometry(368, 6, 453, 372);
    RichEdit2 = Box(GroupBox2, "RichEdit2", QRect(10, 22, 433, 306));
    auto* billing = new QLabel(QStringLiteral("提示：70个字符为一条短信计费！"), GroupBox2);
    billing->setGeometry(10, 336, 200, 28);
    auto* countCaption = new QLabel(QStringLiteral("字符数："), GroupBox2);
    countCaption->setGeometry(222, 336, 52, 28);
    LB_CharCnt = new QLabel(QStringLiteral("0"), GroupBox2);
    LB_CharCnt->setObjectName(QStringLiteral("LB_CharCnt"));
    LB_CharCnt->setGeometry(274, 336, 60, 28);
    SpeedButton3 = Button(GroupBox2, "SpeedButton3", QStringLiteral("清空内容"), QRect(343, 336, 100, 28));

    auto* phraseCaption = new QLabel(QStringLiteral("常用短信："), this);
    phraseCaption->setGeometry(378, 388, 70, 24);
    BoxPhrase = new QComboBox(this);
    BoxPhrase->setObjectName(QStringLiteral("BoxPhrase"));
    BoxPhrase->setEditable(false);
    BoxPhrase->setMaxVisibleItems(20);
    BoxPhrase->setGeometry(448, 388, 373, 24);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 432, 613, 22);
    ProgressBar1->setFormat(QStringLiteral("已加入发送队列 %v / %m 条"));
    ProgressBar1->hide();

    BitBtn4 = new QPushButton(QStringLiteral("发送(&S)"), this);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn4->setGeometry(631, 428, 90, 30);
    BitBtn1 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(731, 428, 90, 30);
    // Push buttons in a QDialog are auto-default, so Enter in the phrase box could otherwise press
    // one of them and start a send.
    for (QPushButton* b : {BitBtn4, BitBtn1}) b->setAutoDefault(false);

    steps.setUseDialogWaitForm(true);
    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_Clt_SM_Send1::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrm_Clt_SM_Send1::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFrm_Clt_SM_Send1::SpeedButton2Click);
    connect(SpeedButton3, &QToolButton::clicked, this, &TFrm_Clt_SM_Send1::SpeedButton3Click);
    connect(SpeedButton4, &QToolButton::clicked, this, &TFrm_Clt_SM_Send1::SpeedButton4Click);
    // activated fires for the user's choice only, so filling the box in FillPhraseBox does not
    // wipe the content. It also fires when the same phrase is picked again, which puts its text
    // back after editing.
    connect(BoxPhrase, &QComboBox::activated, this, &TFrm_Clt_SM_Send1::BoxPhraseChange);
    connect(RichEdit2, &QTextEdit::textChanged, this, &TFrm_Clt_SM_Send1::RichEdit2PropertiesChange);
}

TFrm_Clt_SM_Send1::~TFrm_Clt_SM_Send1() = default;

void TFrm_Clt_SM_Send1::FirstShow() {
    CentreOnScreen();
    StartLoadPhrasesThread();
}

void TFrm_Clt_SM_Send1::SetSendBusy(bool on, const QString& text, bool focus) {
    steps.SetWaiting(on, text, 1);
    // The focus comes after the wait is lifted because a disabled widget cannot take it.
    if (!on && focus) CaretToEnd(RichEdit1);
}

void TFrm_Clt_SM_Send1::StartLoadPhrasesThread() {
    StartJob(this, [this] { LoadPhrasesJob(); });
}

void TFrm_Clt_SM_Send1::LoadPhrasesJob() {
    try {
        Synchronize([this] { SetSendBusy(true, gTextLoading, false); });
        GetPackData(FDM_Master1, NHP_Master1, 0, QStringLiteral("aa_phrase a"), QStringLiteral("name"),
                    QStringLiteral("name asc"), 1, QStringLiteral("useflag=0"));
        Synchronize([this] { FillPhraseBox(); });
    } catch (...) {
        // Without phrases the box stays empty.
    }
    // Outside the try, so the wait ends whether the phrases arrived or the read failed.
    Synchronize([this] { SetSendBusy(false, QString(), true); });
}

void TFrm_Clt_SM_Send1::FillPhraseBox() {
    BoxPhrase->clear();
    // The blank first entry is what the box shows at the start, so no phrase seems chosen; picking
    // it empties the content. It is also the sole entry when the table is closed or lacks the name
    // column.
    BoxPhrase->addItem(QString());
    const int name = FDM_Master1.fieldIndex("name");
    if (FDM_Master1.isOpen() && name >= 0)
        for (int r = 0; r < FDM_Master1.recordCount(); ++r) BoxPhrase->addItem(ToQString(FDM_Master1.textAt(r, name)));
}

// Replaces whatever was typed rather than adding to it; the textChanged signal then refreshes the
// character count.
void TFrm_Clt_SM_Send1::BoxPhraseChange(int index) {
    RichEdit2->setPlainText(index < 0 ? QString() : BoxPhrase->itemText(index));
}

void TFrm_Clt_SM_Send1::RichEdit2PropertiesChange() {
    // Counts UTF-16 units, with each line break as one, as the plain text holds them.
    LB_CharCnt->setText(QString::number(RichEdit2->toPlainText().size()));
}

void TFrm_Clt_SM_Send1::SpeedButton1Click() {}

void TFrm_Clt_SM_Send1::SpeedButton2Click() { RichEdit1->clear(); }

void TFrm_Clt_SM_Send1::SpeedButton3Click() { RichEdit2->clear(); }

void TFrm_Clt_SM_Send1::SpeedButton4Click() {
    QFileDialog dlg(this, QStringLiteral("导入文本"));
    dlg.setObjectName(QStringLiteral("OpenDialog1"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(TextFileFilter());
    // Cancelling leaves the numbers as they were; the empty test protects the first() below, which
    // needs an entry.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return;
    ImportNumbersFile(dlg.selectedFiles().first());
}

// Returns false with a hint and the box unchanged when the file cannot be used. Too large has its
// own text; every other failure shares the unreadable one.
bool TFrm_Clt_SM_Send1::ImportNumbersFile(const QString& path) {
    const TextFile file = ReadTextFile(path);
    if (file.result == TextFileResult::TooLarge) {
        ShowHint(TextFileTooLargeText());
        return false;
    }
    if (file.result != TextFileResult::Ok) {
        ShowHint(TextFileUnreadableText());
        return false;
    }
    // The lines replace the box's content, one number a line as typed.
    RichEdit1->setPlainText(NumberBoxLines(file.decoded.text).join(u'\n'));
    return true;
}

// The right is tested before the input, so a user without it is not asked to correct boxes first.
// Text of blanks alone counts as empty, but the trimming serves the test only: the job gets both
// texts as typed.
void TFrm_Clt_SM_Send1::BitBtn4Click() {
    const RightsSession session{gRoleName, gRightDetail, gDepartmentId};
    if (!HasRight(session, QString::fromLatin1(kRightQueue))) {
        ShowHint(RightRefusalText(QString::fromLatin1(kRightQueue)));
        return;
    }
    if (RichEdit1->toPlainText().trimmed().isEmpty()) {
        ShowHint(QStringLiteral("手机号码不能为空，请重新输入！"));
        CaretToEnd(RichEdit1);
        return;
    }
    if (RichEdit2->toPlainText().trimmed().isEmpty()) {
        ShowHint(QStringLiteral("发送内容不能为空，请重新输入！"));
        CaretToEnd(RichEdit2);
        return;
    }
    StartQueueThread();
}

// The captures are evaluated on the main thread and held by value, so the job reads neither the
// boxes nor the session globals.
void TFrm_Clt_SM_Send1::StartQueueThread() {
    // Taken once here: the dialog is disabled from the job's first step until it ends.
    StartJob(this, [this, numbers = RichEdit1->toPlainText(), content = RichEdit2->toPlainText(),
                    account = gAccountId, op = gOperatorId] { QueueTypedNumbers(numbers, content, account, op); });
}

void TFrm_Clt_SM_Send1::ShowQueueProgress(int queued, int total) {
    // The range is set before the value because QProgressBar ignores a value outside its range:
    // with the default 0 to 100, a value of 150 would be dropped. A total of 0 would show the
    // endless busy bar, but the caller does not get here with an empty list.
    ProgressBar1->setRange(0, total);
    ProgressBar1->setValue(queued);
    ProgressBar1->show();
}

void TFrm_Clt_SM_Send1::QueueTypedNumbers(const QString& numbers, const QString& content, int accountId,
                                          int operatorId) {
    QString msg = QStringLiteral("加入发送队列失败！");
    std::optional<QString> left;  // the numbers box after a queue that stopped half-way
    try {
        Synchronize([this] { SetSendBusy(true, gTextSaving, false); });
        // The raw lines are kept beside the parsed list because LinesNotQueued needs both to work
        // out what stays in the box.
        const QStringList lines = NumberBoxLines(numbers);
        const std::vector<TypedNumber> list = ParseNumberList(lines);
        // The box held text but no number was recognised in it; nothing is posted and the progress
        // bar is not shown.
        if (list.empty()) {
            msg = QStringLiteral("请输入正确的接收手机号码！");
        } else {
            const std::vector<SmsBatch> batches =
                BuildTypedQueueBatches(list, TypedSmsContent(content), accountId, operatorId);
            // The bar counts parsed numbers, not lines or batches.
            const int total = static_cast<int>(list.size());
            Synchronize([this, total] { ShowQueueProgress(0, total); });
            // Progress is reported from inside the posting, so each step crosses to the main
            // thread before touching the bar.
            const SmsQueueOutcome out = PostSmsBatches(NHP_Edit1, batches, [this](int queued, int all) {
                Synchronize([this, queued, all] { ShowQueueProgress(queued, all); });
            });
            msg = SmsQueueResultText(out);
            // The numbers queued leave the box, so that another send does not queue them twice.
            if (out.queued > 0 && !out.message.isEmpty()) left = LinesNotQueued(lines, list, out.queued).join(u'\n');
        }
    } catch (...) {
        msg = QStringLiteral("加入发送队列失败！");
    }
    // Reached on every path, since the catch above takes any exception. The box is rewritten
    // before the wait is lifted, so the dialog is not usable again while it still lists queued
    // numbers.
    Synchronize([this, left] {
        ProgressBar1->hide();
        if (left) RichEdit1->setPlainText(*left);
        SetSendBusy(false, QString(), false);
    });
    // A step of its own after the wait has ended, so that the result is not shown over a dialog
    // still marked busy.
    Synchronize([msg] { ShowHint(msg); });
}

}  // namespace qv
