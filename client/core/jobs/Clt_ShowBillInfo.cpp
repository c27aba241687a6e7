/*
 * Builds the text of a failure list and shows it in a fixed-size modal dialog. The line functions
 * each return one piece ending in CR LF, so a caller can append them to one string and hand it to
 * ShowFailedRecords. That function returns early on an empty string; otherwise it fills the
 * dialog's memo, blocks in exec() until the dialog is dismissed and then deletes it.
 */
#include "client/core/jobs/Clt_ShowBillInfo.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>

namespace qv {

TFrm_Clt_ShowBillInfo::TFrm_Clt_ShowBillInfo(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("Frm_Clt_ShowBillInfo"));
    setWindowTitle(QStringLiteral("提示"));
    setFixedSize(444, 288);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(9);
    setFont(f);

    auto* heading = new QWidget(this);
    heading->setGeometry(9, 8, 425, 20);
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    Label3 = new QLabel(QStringLiteral("以下为"), heading);
    Label1 = new QLabel(QStringLiteral("失败"), heading);
    Label2 = new QLabel(QStringLiteral("的记录："), heading);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);
    row->addWidget(Label3);
    row->addWidget(Label1);
    row->addWidget(Label2);
    row->addStretch();

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(9, 32, 425, 201);
    Memo1->setReadOnly(true);  // still selectable and copyable
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    BitBtn3 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // Placed from the bottom right corner of the 444 by 288 window: x is 335 and y is 248, leaving
    // margins of 9 and 10. The literals repeat setFixedSize above, so both must change together.
    BitBtn3->setGeometry(444 - 9 - 100, 288 - 10 - 30, 100, 30);
    BitBtn3->setAutoDefault(false);
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    // Esc closes the window through QDialog's own reject.
}

void TFrm_Clt_ShowBillInfo::showEvent(QShowEvent* e) {
    // Runs at each show, not only the first. The available geometry leaves out desktop panels, so
    // the window is centred in the space they leave.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(e);
    BitBtn3->setFocus();
}

void ShowFailedRecords(QWidget* owner, const QString& failureText) {
    if (failureText.isEmpty()) return;
    // The owner is the Qt parent and may be destroyed while exec() runs its event loop, taking the
    // dialog with it. The QPointer is then null and the delete below does nothing.
    QPointer<TFrm_Clt_ShowBillInfo> dlg = new TFrm_Clt_ShowBillInfo(owner);
    QString text = failureText;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    dlg->Memo1->setPlainText(text);
    dlg->exec();
    delete dlg.data();
}

QString FailedRowLine(int rowNo, const QString& message) {
    return QStringLiteral("序号") + QString::number(rowNo) + QStringLiteral("：") + message + QStringLiteral("\r\n");
}

// The full-width exclamation mark is added unconditionally, so a message that already ends in one
// shows two.
QString FailedExceptionLine(const QString& exceptionMessage) {
    return QStringLiteral("操作失败：") + exceptionMessage + QStringLiteral("！\r\n");
}

QString FailedUpdateRowLine(int rowNo, const QString& message) {
    return QStringLiteral("序号：") + QString::number(rowNo) + QStringLiteral("：") + message + QStringLiteral("\r\n");
}

QString FailedUpdateExceptionLine(const QString& exceptionMessage) {
    return QStringLiteral("更新失败：") + exceptionMessage + QStringLiteral("！\r\n");
}

}  // namespace qv
