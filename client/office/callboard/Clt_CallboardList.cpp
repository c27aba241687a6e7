/*
 * Sets up the generic AuthoredList for notices: NoticeListSpec names the tables, order and
 * columns, and CreateEditor supplies the notice form. Rows are read from the view v_oa_callboard
 * but deleted from the table oa_callboard, both under callboardid, so the column names below have
 * to exist in the view.
 */
#include "client/office/callboard/Clt_CallboardList.h"

#include <QPointer>

#include "client/office/callboard/Clt_CallboardEdit1.h"

namespace qv {

namespace {

AuthoredListSpec NoticeListSpec() {
    AuthoredListSpec s;
    s.objectName = QStringLiteral("Frm_Clt_CallboardList");
    s.caption = QStringLiteral("内部公告");
    s.list.table = QStringLiteral("v_oa_callboard");
    s.list.keyField = QStringLiteral("callboardid");
    s.list.sort = QStringLiteral("callboardid desc");
    s.list.deleteTable = QStringLiteral("oa_callboard");
    s.list.moduleRow = 23;
    s.list.ownAreaOnly = false;
    s.columns = {FixedColumn("title", "标题", 200, false),       FixedColumn("opdate", "发布时间", 150, true),
                 FixedColumn("by_op", "发布人", 80, true),       FixedColumn("startdate", "起始时间", 150, true),
                 FixedColumn("enddate", "截止时间", 150, true),  FixedColumn("viewcnt", "浏览次数", 90, true),
                 FixedColumn("updatetime", "更新时间", 145, false), FixedColumn("by_updateop", "更新人", 90, false)};
    s.pageCaption = QStringLiteral("公告内容");
    s.noun = QStringLiteral("公告");
    return s;
}

}  // namespace

TFrm_Clt_CallboardList::TFrm_Clt_CallboardList(QWidget* owner) : AuthoredList(owner, NoticeListSpec()) {}

AuthoredEditor* TFrm_Clt_CallboardList::CreateEditor() { return new TFrm_Clt_CallboardEdit1(this); }

void OpenCallboardList(QWidget* mainWindow) {
    // The window's owner could be destroyed while exec() runs its event loop, taking the window
    // with it; the QPointer is then null and the delete does nothing.
    QPointer<TFrm_Clt_CallboardList> w = new TFrm_Clt_CallboardList(mainWindow);
    w->exec();
    delete w.data();
}

}  // namespace qv
