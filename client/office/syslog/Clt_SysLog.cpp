/*
 * Sets up the paged query window for the system log and keeps a single condition in
 * QueryCondition. Opening, tree clicks and searches each overwrite it, and loads reuse it because
 * BuildCondition isn't overridden here.
 */
#include "client/office/syslog/Clt_SysLog.h"

#include <QTreeWidgetItem>

#include "client/core/oplog/OpLogLogic.h"
#include "client/core/session/Globals.h"
#include "client/office/smsquery/Clt_SM_Query1.h"
#include "client/office/smsquery/QueryConditions.h"
#include "client/platform/widgets/DrawnIcons.h"
#include "client/platform/widgets/grid/DataGrid.h"

namespace qv {

// The values fill QueryListSpec by position, and swapped strings would still compile. Rows are
// read from the view "v_xt_log" but deleted from the table "xt_log".
TFrm_Clt_SysLog::TFrm_Clt_SysLog(QWidget* owner)
    : DateTreeQueryWindow(owner,
                          {QStringLiteral("系统日志"), QStringLiteral("v_xt_log a"), QStringLiteral("logid"),
                           QStringLiteral("logid desc"), QStringLiteral("xt_log"),
                           QStringLiteral("操作员/单据编号/事件等"), QSize(915, 508)},
                          OpLogColumns()) {
    setObjectName(QStringLiteral("Frm_Clt_SysLog"));
    // 类型 shows where the operation came from: 电脑端 or 手机端.
    cxGrid1->setImages(std::vector<QPixmap>(BillSourcePictures().begin(), BillSourcePictures().end()));
}

void TFrm_Clt_SysLog::Opening() { QueryCondition = LogNodeCondition(QStringLiteral("今日"), false); }

void TFrm_Clt_SysLog::NodeClicked(QTreeWidgetItem* node, bool isRoot) {
    QueryCondition = LogNodeCondition(node->text(0), isRoot);
}

// The keyword replaces the date condition, so a search covers all dates even while a date node
// stays selected.
void TFrm_Clt_SysLog::KeywordQuery(const QString& typed) { QueryCondition = LogKeywordCondition(typed); }

QWidget* CreateSysLogWindow(QWidget* mainWindow) { return new TFrm_Clt_SysLog(mainWindow); }

}  // namespace qv
