#pragma once
// A window shaped like the receipt entry, for the code-and-name picker: the
// house box with the header edits and the seven house information edits an
// owner pick fills, the staff boxes, a charge item box, the owner filter of
// a statistics window (extra condition "1=1"), and the receipt lines grid
// whose 收费编号 cell drops down a second frame. Every post of a line runs
// the receipt line computation, after the values the pick wrote are kept.
#include <QFrame>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include "client/receipts/logic/LineComputation.h"
#include "common/MemTable.h"

namespace qv {
class DataGrid;
class MemTableModel;
class PopupEdit;
class TFrm_AA_TwoQuery;
}  // namespace qv

namespace qv::test {

class ReceiptHost : public QWidget {
public:
    ReceiptHost();
    ~ReceiptHost() override;

    // The receipt header (the receipt entry's names).
    PopupEdit* Box_House = nullptr;  // 门牌号
    QLineEdit* Edit_Company = nullptr;  // 业主姓名
    QLineEdit* Edit5 = nullptr;  // 联系人
    QLineEdit* Edit3 = nullptr;  // 联系电话
    PopupEdit* Box_Department = nullptr;  // 所属小区
    QLineEdit* Edit9 = nullptr;   // 物业状态
    QLineEdit* Edit8 = nullptr;   // 面积
    QLineEdit* Edit17 = nullptr;  // 单元
    QLineEdit* Edit6 = nullptr;   // 楼层
    QLineEdit* Edit18 = nullptr;  // 当前欠款
    QLineEdit* Edit4 = nullptr;   // 押金余额
    QLineEdit* Edit7 = nullptr;   // 预交余额
    PopupEdit* Box_ZG = nullptr;   // 主管: supervisors
    PopupEdit* Box_SKR = nullptr;  // 收款人: cashiers
    PopupEdit* Box_KDR = nullptr;  // 开单人: staff who log in on a computer or a phone
    PopupEdit* Box_Login = nullptr;  // a staff box with the extra condition "loginflag=1"
    PopupEdit* Box_Item = nullptr; // a charge item box
    // The owner filter of a statistics window.
    PopupEdit* Box_Company = nullptr;
    QLineEdit* StatName = nullptr;
    QLineEdit* StatLinkman = nullptr;
    QLineEdit* StatPhone = nullptr;
    PopupEdit* StatDepartment = nullptr;

    MemTable FDM_Detail1;  // the receipt lines
    DataGrid* cxGrid2 = nullptr;
    QFrame* PL_TwoQuery = nullptr;
    TFrm_AA_TwoQuery* Frm_AA_TwoQuery1 = nullptr;  // the boxes' drop-down
    QFrame* PL_TwoQuery2 = nullptr;
    TFrm_AA_TwoQuery* Frm_AA_TwoQuery2 = nullptr;  // the lines' 收费编号 drop-down

    // Each post of a line, before the computation: "chargeitemid|startdate|enddate|startqty|endqty|qty|price".
    QStringList posts;

private:
    MemTableModel* model_ = nullptr;
    struct NoTiers : TierSource {
        std::vector<Tier> Tiers(int) override { return {}; }
    } tiers_;
};

}  // namespace qv::test
