#pragma once
// The failed-records list: after a batch operation on selected rows, the rows
// the server (or the window) refused, one line each, in a small modal window.
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace qv {

class TFrm_Clt_ShowBillInfo : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_ShowBillInfo(QWidget* owner = nullptr);

    QLabel* Label3 = nullptr;  // "以下为"
    QLabel* Label1 = nullptr;  // "失败"
    QLabel* Label2 = nullptr;  // "的记录："
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BitBtn3 = nullptr;  // "退出(&C)"

protected:
    void showEvent(QShowEvent* e) override;
};

// Shows the failure text (lines ending in CR LF) modally, owned by the list
// window; nothing when the text is empty. Main thread only.
void ShowFailedRecords(QWidget* owner, const QString& failureText);

// The lines of the failure text.
QString FailedRowLine(int rowNo, const QString& message);     // "序号5：…\r\n"
QString FailedExceptionLine(const QString& exceptionMessage); // "操作失败：…！\r\n"
// The lines of a batch update, which word them apart.
QString FailedUpdateRowLine(int rowNo, const QString& message);      // "序号：5：…\r\n"
QString FailedUpdateExceptionLine(const QString& exceptionMessage);  // "更新失败：…！\r\n"

}  // namespace qv
