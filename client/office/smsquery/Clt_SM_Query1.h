#pragma once
// 短信查询: the text messages of the account set (queued by receipts, the bulk
// composer and typed numbers) with their state, times, recipient and content,
// read from "v_oa_sms" a page at a time, newest first. The tree's date node
// and the keyword combine; a click on the tree drops the keyword (the edit
// keeps its text). Only administrators delete.
#include "client/office/smsquery/DateTreeQueryWindow.h"

namespace qv {

class TFrm_Clt_SM_Query1 : public DateTreeQueryWindow {
    Q_OBJECT
public:
    explicit TFrm_Clt_SM_Query1(QWidget* owner = nullptr);

    // The keyword part of the condition, "1=1" without a keyword.
    QString KeywordCondition = QStringLiteral("1=1");

protected:
    void Opening() override;
    void NodeClicked(QTreeWidgetItem* node, bool isRoot) override;
    void KeywordQuery(const QString& typed) override;
    // BuildSmsCondition: the keyword and the selected date node on "createdate".
    void BuildCondition() override;
    QString DeleteRefusal() const override;
};

// The columns of the list, in their order: 短信状态 … 短信内容.
std::vector<GridColumnSpec> SmsQueryColumns();

// The ribbon's child window 短信查询.
QWidget* CreateSmsQueryWindow(QWidget* mainWindow);

}  // namespace qv
