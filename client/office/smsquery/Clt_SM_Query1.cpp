/*
 * Sets up the text message query on top of DateTreeQueryWindow and supplies its columns,
 * conditions and delete rule. Two strings carry the state: KeywordCondition holds the latest
 * keyword search or a neutral "1=1", and BuildCondition combines it with the selected tree node
 * into QueryCondition. A change to the keyword therefore takes effect only once BuildCondition
 * runs.
 */
#include "client/office/smsquery/Clt_SM_Query1.h"

#include <QTreeWidgetItem>

#include "client/core/rights/Rights.h"
#include "client/core/session/Globals.h"
#include "client/office/smsquery/QueryConditions.h"
#include "client/platform/widgets/TreeView.h"

namespace qv {

std::vector<GridColumnSpec> SmsQueryColumns() {
    struct C {
        const char* field;
        const char* caption;
        int width;
    };
    static const C kColumns[] = {{"by_billstate", "短信状态", 70}, {"by_op", "操作员", 70},
                                 {"createdate", "生成时间", 130},  {"senddate", "发送时间", 130},
                                 {"linkman", "接收人", 70},        {"mobile", "接收号码", 100},
                                 {"by_referbillcode", "单据编号", 120}, {"content", "短信内容", 360}};
    std::vector<GridColumnSpec> out;
    int order = 0;
    for (const C& c : kColumns) {
        GridColumnSpec s;
        s.field = QString::fromLatin1(c.field);
        s.caption = QString::fromUtf8(c.caption);
        s.width = c.width;
        s.readOnly = true;
        // Numbers follow the table above, from 0 for by_billstate to 7 for content, so moving an
        // entry there moves its column.
        s.order = order++;
        out.push_back(s);
    }
    return out;
}

// The settings are filled by position, so their order must match the base window's structure.
// Sorting by smsid descending puts the highest id first.
TFrm_Clt_SM_Query1::TFrm_Clt_SM_Query1(QWidget* owner)
    : DateTreeQueryWindow(owner,
                          {QStringLiteral("短信查询"), QStringLiteral("v_oa_sms a"), QStringLiteral("smsid"),
                           QStringLiteral("smsid desc"), QStringLiteral("sm_sms"),
                           QStringLiteral("接收号码/单号/短信内容等"), QSize(1015, 538)},
                          SmsQueryColumns()) {
    setObjectName(QStringLiteral("Frm_Clt_SM_Query1"));
}

// "1=1" holds for every row, so a window without a keyword is not narrowed by one.
void TFrm_Clt_SM_Query1::Opening() { KeywordCondition = QStringLiteral("1=1"); }

// Choosing a node drops an earlier keyword. The reverse doesn't hold: a keyword typed afterwards
// is still combined with the node that remains selected.
void TFrm_Clt_SM_Query1::NodeClicked(QTreeWidgetItem*, bool) { KeywordCondition = QStringLiteral("1=1"); }

void TFrm_Clt_SM_Query1::KeywordQuery(const QString& typed) { KeywordCondition = SmsKeywordCondition(typed); }

void TFrm_Clt_SM_Query1::BuildCondition() {
    const QTreeWidgetItem* node = TreeView1->selectedNode();
    // The last argument tells a top-level node from a nested one. With no node selected the
    // keyword condition stands alone, which after a reset means every row.
    QueryCondition = node ? SmsQueryCondition(KeywordCondition, node->text(0), node->parent() == nullptr)
                          : KeywordCondition;
}

// An empty text stands for no refusal. The role is read at each call, not stored when the window
// is created.
QString TFrm_Clt_SM_Query1::DeleteRefusal() const {
    return IsAdministrator(gRoleName) ? QString() : SmsDeleteRefusalText();
}

QWidget* CreateSmsQueryWindow(QWidget* mainWindow) { return new TFrm_Clt_SM_Query1(mainWindow); }

}  // namespace qv
