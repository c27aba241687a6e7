#pragma once
// The charge formula editor: buttons put the variables, operators and
// brackets at the caret, "确定(&O)" accepts a text that passes the formula
// check (or was not changed), "取消(&C)" and Esc leave it. It sends nothing.
#include <QDialog>
#include <QFrame>
#include <QPushButton>
#include <QToolButton>
#include <vector>

#include "client/charging/formula/FormulaTextEdit.h"

namespace qv {

class TFrm_Clt_CalcformulaEdit1 : public QDialog {
    Q_OBJECT
public:
    explicit TFrm_Clt_CalcformulaEdit1(QWidget* owner = nullptr);

    // Set when the text was accepted; the caller then takes RichEdit1's text, trimmed.
    bool Accepted = false;
    QString ShownText;  // the text as it was when the dialog was shown
    QString LastToken;  // the caption of the button pressed last

    QFrame* Panel1 = nullptr;
    // First row: the variables.
    QToolButton* SpeedButton19 = nullptr;  // 面积
    QToolButton* SpeedButton35 = nullptr;  // 楼层
    QToolButton* SpeedButton21 = nullptr;  // 数量
    QToolButton* SpeedButton9 = nullptr;   // 单价
    QToolButton* SpeedButton20 = nullptr;  // 阶梯金额
    // Second row: operators and brackets.
    QToolButton* SpeedButton22 = nullptr;  // +
    QToolButton* SpeedButton23 = nullptr;  // -
    QToolButton* SpeedButton24 = nullptr;  // *
    QToolButton* SpeedButton25 = nullptr;  // /
    QToolButton* SpeedButton26 = nullptr;  // (
    QToolButton* SpeedButton27 = nullptr;  // )
    QToolButton* SpeedButton29 = nullptr;  // [
    QToolButton* SpeedButton30 = nullptr;  // ]
    QToolButton* SpeedButton31 = nullptr;  // {
    QToolButton* SpeedButton32 = nullptr;  // }
    FormulaTextEdit* RichEdit1 = nullptr;  // at most 500 characters
    QFrame* Panel2 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // "确定(&O)"
    QPushButton* BitBtn2 = nullptr;  // "取消(&C)"

    // The fifteen buttons, row by row.
    const std::vector<QToolButton*>& TokenButtons() const { return tokenButtons_; }

    void FormShow();
    // The caption replaces the selection at the caret; nothing when it does not fit.
    void InsertToken(const QString& caption);
    void BitBtn1Click();
    void BitBtn2Click();
    // The formula check with its message shown; true when the text may be accepted.
    bool CheckFormulaText(const QString& text);

    void reject() override;  // 取消, Esc and the close box: Accepted stays false

protected:
    void showEvent(QShowEvent* e) override;

private:
    QToolButton* addTokenButton(QWidget* row, const char* name, const QString& caption, int width);

    std::vector<QToolButton*> tokenButtons_;
};

// Opens the formula editor modally over `owner` with `text`; when it is
// accepted, `text` becomes the editor's text trimmed and the answer is true.
// Main thread only.
bool EditFormulaText(QWidget* owner, QString& text);

}  // namespace qv
