#pragma once
// 系统日志: the log rows the server writes for the account set's operations
// (who did what to which bill, from the desktop or a mobile client), read from
// "v_xt_log" a page at a time, newest first. The window holds one condition:
// a click on the tree sets the node's condition on "opdate", 查询 the keyword
// condition alone. Only administrators reach the window, so 删除 checks no
// right of its own.
#include "client/office/smsquery/DateTreeQueryWindow.h"

namespace qv {

class TFrm_Clt_SysLog : public DateTreeQueryWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_SysLog(QWidget* owner = nullptr);

protected:
    void Opening() override;
    void NodeClicked(QTreeWidgetItem* node, bool isRoot) override;
    void KeywordQuery(const QString& typed) override;
};

// The application menu's child window 系统日志.
QWidget* CreateSysLogWindow(QWidget* mainWindow);

}  // namespace qv
