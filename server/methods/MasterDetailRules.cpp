#include "server/methods/MasterDetailRules.h"

#include "server/methods/OperationLog.h"
#include "server/storage/BillNumbers.h"

namespace qv::server {

namespace {

using namespace rights;

Permission R(int module, int operation) { return Permission::NeedsRight(RightCode(module, operation)); }

// A fixed charge item needs an existing charge item.
Status CheckFixedChargeItem(Connection& c, const DetailRowValues& row) {
    auto it = row.find("chargeitemid");
    const int64_t* id = it == row.end() ? nullptr : std::get_if<int64_t>(&it->second);
    if (!id || *id == 0) return Status::Error("固定收费项目缺少收费项目，请选择收费编号或删除该行后再保存！");
    Stmt s(c, "SELECT 1 FROM aa_chargeitem WHERE chargeitemid = ?");
    if (!s.ok()) return s.status();
    s.bind(1, *id);
    if (!s.step())
        return Status::Error(s.error().empty() ? "固定收费项目的收费项目不存在（可能已被删除），请重新选择！"
                                               : s.error());
    return Status::Ok();
}

// A right granted through the staff editor is a cell of the matrix.
Status CheckRightGrant(Connection&, const DetailRowValues& row) {
    auto it = row.find("tablecode");
    const std::string* code = it == row.end() ? nullptr : std::get_if<std::string>(&it->second);
    int module = 0, operation = 0;
    if (!code || !SplitRightCode(*code, &module, &operation))
        return Status::Error("权限代码【" + (code ? *code : std::string()) + "】不是权限表中的权限！");
    return Status::Ok();
}

// Someone must still be able to log in and manage the account set.
Status CheckAdministratorLeft(Connection& c) {
    Stmt left(c, "SELECT count(*) FROM aa_staff WHERE gly_flag = 1 AND useflag = 0 AND loginflag_p = 1");
    if (!left.ok()) return left.status();
    if (left.scalarInt().value_or(0) == 0)
        return Status::Error("不能取消最后一个管理员！保存后将没有可以登陆的管理员（管理员标志、电脑登陆标志，且未离职）。");
    return Status::Ok();
}

std::map<int64_t, MasterDetailPair> BuildPairs() {
    std::map<int64_t, MasterDetailPair> pairs;

    MasterDetailPair house;
    house.billid = 2;
    house.master = "aa_house";
    house.masterCaption = "业主";
    house.codeColumn = "tablecode";
    house.codeCaption = "门牌号";
    house.numberingRule = kRuleHouse;
    house.areaColumn = "departmentid";
    house.stampColumn = "updateopid";
    // The message counters of the reminders are the server's.
    house.serverMasterColumns = {"ht_smsqty", "ht_smsdate", "sr_smsqty", "sr_smsdate", "yz_smsqty", "yz_smsdate"};
    house.detail = "aa_housechargeitem";
    house.detailCaption = "固定收费项目";
    house.ownerColumn = "houseid";
    // The editor sends these back as it read them; a reminder queued meanwhile keeps its count.
    house.serverDetailColumns = {"sf_smsqty", "sf_smsdate"};
    house.checkDetail = CheckFixedChargeItem;
    house.insert = R(kHouse, kInsert);
    house.update = R(kHouse, kUpdate);
    house.logflag = kLogOwner;
    house.logInsert = "新增业主资料";
    house.logUpdate = "修改业主资料";
    house.logDetailOnly = "修改业主固定收费项目";
    pairs[house.billid] = std::move(house);

    MasterDetailPair staff;
    staff.billid = 3;
    staff.master = "aa_staff";
    staff.masterCaption = "员工";
    staff.codeColumn = "tablecode";
    staff.codeCaption = "员工编号";
    staff.numberingRule = kRuleStaff;
    staff.stampColumn = "updateopid";
    // The operator's own settings are written by his own windows, the password by its method.
    staff.serverMasterColumns = {"idlemin", "printwayid"};
    staff.detail = "xt_authoritydetail";
    staff.detailCaption = "权限";
    staff.ownerColumn = "staffid";
    staff.detailEdits = false;
    staff.refuseKeysInInserts = true;
    staff.checkDetail = CheckRightGrant;
    staff.detailHeldOnce = "tablecode";
    staff.insert = R(kStaff, kInsert);
    staff.update = R(kStaff, kUpdate);
    staff.guardedRight = RightCode(kRightsSettings, kInsert);
    staff.guardedFlag = "gly_flag";
    staff.guardedRefusal = RightRefusalText(kStaffDirectoryPath, ModuleName(kRightsSettings), OperationName(kInsert));
    staff.checkAfterUpdate = CheckAdministratorLeft;
    pairs[staff.billid] = std::move(staff);
    return pairs;
}

}  // namespace

const MasterDetailPair* FindMasterDetailPair(int64_t billid) {
    static const std::map<int64_t, MasterDetailPair> pairs = BuildPairs();
    auto it = pairs.find(billid);
    return it == pairs.end() ? nullptr : &it->second;
}

}  // namespace qv::server
