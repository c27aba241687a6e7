#pragma once
// 收据查询: the stored receipts page by page under a date-and-state tree and
// a field filter, with the lines of the selected receipt; audits, unaudits,
// voids, unvoids and deletes the selected receipts, prints them with a
// local print style, opens one in the edit window, copies one into a new
// receipt, queues messages to their contacts and shows a receipt's log. A
// window of the main window's child area.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QWidget>

#include "client/core/jobs/Jobs.h"
#include "client/receipts/query/ReceiptList.h"

class QAction;
class QMenu;

namespace qv {

class TreeView;

class TFrm_SS_SaleQuery1 : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_SS_SaleQuery1(QWidget* owner = nullptr);

    ReceiptList* List = nullptr;  // grids, rows, pager, jobs

    // The running state operation: 0 audit, 1 unaudit, 2 void, 3 unvoid, 4 delete.
    int BillOp = 0;
    int BillOpFlag = 0;  // 0, or -100 for void and unvoid
    int PrintStyleId = 0;
    QString KeywordCondition = QStringLiteral("1=1");

    // Left.
    QWidget* Panel1 = nullptr;
    QTabWidget* PageControl1 = nullptr;  // TabSheet1 "日期范围"
    TreeView* TreeView1 = nullptr;
    // Filter bar and buttons.
    QWidget* Panel3 = nullptr;
    QLabel* Label6 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* SpeedButton3 = nullptr;  // 查询
    QWidget* Panel5 = nullptr;
    QToolButton* SpBtPass = nullptr;      // 审核
    QToolButton* SpBtDelete = nullptr;    // 删除
    QToolButton* SpeedButton19 = nullptr; // 打印
    QToolButton* SpBtClose = nullptr;     // 退出
    // The list popup's own items (刷新, 修改单据, 操作日志, 表格列配置 are the list's).
    QAction* N11 = nullptr;  // 反审核
    QAction* N1 = nullptr;   // 作废
    QAction* N2 = nullptr;   // 反作废
    QAction* N13 = nullptr;  // 发送短信
    QAction* N7 = nullptr;   // 复制单据
    QPointer<QMenu> PM_Print;  // rebuilt on every click of 打印

    // ---- handlers ----
    void TreeView1Click();
    void ComboBox1Change();
    void SpeedButton3Click();
    // State operations.
    void SpBtPassClick();
    void N11Click();
    void N1Click();
    void N2Click();
    void SpBtDeleteClick();
    // Commands.
    void SpeedButton19Click();
    void PrintWithStyle(int flag2, int recId);
    void N8Click();  // also the double click on a receipt
    void N7Click();
    void N13Click();
    // The close of 退出 and Esc (the frame in the child area closes with it).
    void CloseWindow();

    // The list's condition from the filter, the tree node and the area restriction (main thread).
    QString BuildQueryCondition() const;

protected:
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;  // does nothing: the layouts follow
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void BuildMenu();
    void BuildTree();
    void ReadFirstPage();
    void RunStateOperation(int op);
    void StartBillOpThread(const std::vector<SelectedRow>& rows);
    void StartBatchPrintJob(const std::vector<int64_t>& keys);
    QString ListedBillCode(int64_t key) const;
    // The batch print's wait: the window only. A print fills none of the list's tables, so
    // holding them (a reset at the end) would clear the selection the receipts were printed from.
    TWaitSteps printSteps_{this};
    std::vector<SelectedRow> SelectedReceipts() const;
    void UpdateHookedCommands();

    bool shown_ = false;
};

// The ribbon's 收据查询: a new window for the main window's child area.
QWidget* CreateReceiptQueryWindow(QWidget* mainWindow);

}  // namespace qv
