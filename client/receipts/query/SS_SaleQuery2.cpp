/*
 * Shows one owner's receipts in a modal dialog built around the same ReceiptList as the query
 * window, with most commands taken away. OpenReceiptHistory stores the owner's condition and runs
 * the dialog; FirstShow then starts the columns job. When the list needs its condition, the
 * callback joins the owner's part with the department restriction. There is no tree or field
 * filter, so the owner's part stays the same while the dialog is open.
 */
#include "client/receipts/query/SS_SaleQuery2.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/core/jobs/ChildWindow.h"
#include "client/core/jobs/WindowHelpers.h"
#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/grid/DataGrid.h"
#include "client/receipts/query/ReceiptQueryCondition.h"
#include "client/platform/widgets/FormFrame.h"

namespace qv {

TFrm_SS_SaleQuery2::TFrm_SS_SaleQuery2(QWidget* owner) : JobDialog(owner) {
    KeepChildSize(this);
    SetUpForm(this, QStringLiteral("Frm_SS_SaleQuery2"), QStringLiteral("历史收据"));
    List = new ReceiptList(this);
    List->buildQueryCondition = [this] { return BuildQueryCondition(); };

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(50);
    auto* bar = new QHBoxLayout(Panel3);
    bar->setContentsMargins(8, 4, 8, 4);
    bar->addStretch(1);
    SpBtPass = MakeIconButton(Panel3, "SpBtPass", QStringLiteral("审核"), IconKind::RecordSave, 24);
    SpBtDelete = MakeIconButton(Panel3, "SpBtDelete", QStringLiteral("删除"), IconKind::RecordDelete, 24);
    SpeedButton19 = MakeIconButton(Panel3, "SpeedButton19", QStringLiteral("打印"), IconKind::PrintSettings, 24);
    SpBtClose = MakeIconButton(Panel3, "SpBtClose", QStringLiteral("退出"), IconKind::Exit, 24);
    for (QToolButton* b : {SpBtPass, SpBtDelete, SpeedButton19, SpBtClose}) bar->addWidget(b);
    // Hidden widgets take no room in the layout, so only 退出 appears, pushed to the right by the
    // stretch.
    for (QToolButton* b : {SpBtPass, SpBtDelete, SpeedButton19}) b->hide();
    connect(SpBtClose, &QToolButton::clicked, this, &QDialog::reject);

    // 刷新 and 操作日志 only; 修改单据 and both 表格列配置 are hidden and do nothing.
    QMenu* pop = List->AutoResfreshPop1;
    pop->addAction(List->Refresh1);
    pop->addSeparator();
    pop->addAction(List->N8);
    pop->addAction(List->N9);
    pop->addSeparator();
    pop->addAction(List->N5);
    // Disconnecting by the signal alone removes every receiver, including connections made inside
    // ReceiptList. Disabling matters besides hiding, as a disabled action can't be triggered by
    // the user.
    for (QAction* a : {List->N8, List->N5, List->MenuItem1}) {
        a->disconnect(SIGNAL(triggered(bool)));
        a->setVisible(false);
        a->setEnabled(false);
    }
    // With this policy the grid offers no menu of its own and Qt leaves the request to its parent.
    List->cxGrid2->setContextMenuPolicy(Qt::NoContextMenu);

    auto* Splitter2 = new QSplitter(Qt::Vertical, this);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->addWidget(List->cxGrid1);
    Splitter2->addWidget(List->PageControl2);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setSizes({300, 160});
    StackOverBody(this, Panel3, Splitter2)->addWidget(List->PagerPanel);
}

QString TFrm_SS_SaleQuery2::BuildQueryCondition() const {
    // OwnerCondition has to be filled by now: with an empty one, a department restriction would
    // make the text begin with " and ".
    return OwnerHistoryCondition(OwnerCondition, DepartmentCondition({gRoleName, gRightDetail, gDepartmentId}));
}

// Sets the pager to the first page before the job for both grids' columns (mode 0) starts.
void TFrm_SS_SaleQuery2::FirstShow() {
    PageFirst(List->Pager);
    List->StartColumnsThread(0);
}

void OpenReceiptHistory(QWidget* parent, const QString& ownerCondition, const QString& caption) {
    // The dialog lives on the stack and exec blocks until it closes, so it is destroyed on return.
    // The condition must be set before exec, because the first show already starts the list's
    // jobs.
    TFrm_SS_SaleQuery2 dialog(parent);
    dialog.OwnerCondition = ownerCondition;
    dialog.setWindowTitle(caption);
    dialog.exec();
}

}  // namespace qv
