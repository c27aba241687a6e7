/*
 * Gathers, as plain strings, the table, fields, sort order and condition of each read, so that a
 * test can send them without the windows. The keys reach the condition builders as arguments,
 * except for the hand-over reads of a new receipt, which are fed through client globals. The
 * session shapes the owner history alone. No request is sent here.
 */
#include "tests/support/e2e/ClientLookUps.h"

#include "client/core/messages/SmsFill.h"
#include "client/core/oplog/OpLogLogic.h"
#include "client/core/session/Globals.h"
#include "client/import/attachments/PicFileSheet.h"
#include "client/import/receipts/ServerReceiptImport.h"
#include "client/receipts/copy/EntryPlan.h"
#include "client/receipts/logic/ReceiptReads.h"
#include "client/receipts/query/ReceiptQueryCondition.h"

namespace qv::test {

std::vector<ClientLookUp> ClientLookUps(const LookUpKeys& k, const RightsSession& session) {
    std::vector<ClientLookUp> out;
    auto add = [&](const std::string& what, const QString& table, const QString& fields, const QString& sort,
                   const QString& condition, bool paged = false) {
        out.push_back({what, table.toStdString(), fields.toStdString(), sort.toStdString(), condition.toStdString(), paged});
    };
    // For the builders that return a whole read; these ask for all fields.
    auto addRead = [&](const std::string& what, const ReceiptRead& r, bool paged = false) {
        add(what, r.table, QStringLiteral("*"), r.sort, r.condition, paged);
    };
    using import::NameKind;
    add("收据导入：门牌号", import::NameTable(NameKind::House), import::NameFields(NameKind::House),
        QStringLiteral("name asc"), import::NameCondition(NameKind::House, QString::fromStdString(k.houseCode)));

    // What a new receipt takes over from another receipt and from the reminders.
    gCopyHeaderBillId = gCopyLinesBillId = k.saleId;
    // The two hand-over builders below take no arguments, so the keys go into globals, and these
    // must be set before the loops run.
    gChargeWarnHouseId = gContractWarnHouseId = gOwnerWarnHouseId = k.houseId;
    gChargeWarnItemId = k.houseChargeItemId;
    gContractWarnLinesHouseId = gOwnerWarnLinesHouseId = k.houseId;
    for (const HandOverRead& r : HeaderHandOverReads())
        add("收据录入：表头来源" + std::to_string(r.sourceType), r.view, QStringLiteral("*"), r.sort, r.condition);
    for (const HandOverRead& r : LinesHandOverReads())
        add("收据录入：明细来源" + std::to_string(r.sourceType), r.view, QStringLiteral("*"), r.sort, r.condition);
    // The globals outlive this call; without the resets, a receipt entry opened later in the same
    // process could take over these ids.
    ResetHeaderHandOver();
    ResetLinesHandOver();

    // Each record type goes with the key of its own kind: 1 with the receipt, 5 with the fixed
    // charge item, 6 with the owner. A type without a source is left out, which shortens the
    // result.
    for (const auto& [type, id] : {std::pair{1, k.saleId}, std::pair{5, k.houseChargeItemId}, std::pair{6, k.houseId}})
        if (const auto s = SmsRecordSourceFor(type, id))
            add("短信：记录类型" + std::to_string(type), s->table, QStringLiteral("*"), s->sort, s->condition);

    // The owner history as the receipt entry's button opens it: a paged list.
    addRead("业主收费历史", ReceiptListRead(OwnerHistoryCondition(OwnerConditionOf(k.houseId), DepartmentCondition(session))),
            true);
    addRead("收据查询：刷新收据", ReceiptRowRead(k.saleId));
    addRead("收据查询：收据明细", ReceiptListLinesRead(k.saleId));
    addRead("收据录入：收据表头", ReceiptEntryHeaderRead(k.saleId));
    addRead("收据录入：收据明细", ReceiptEntryLinesRead(k.saleId));
    // The owner's id is passed twice, matching the picture rows of LargeOfficeSql, which store 0
    // as the bill type and the house id as both master and detail.
    add("业主图文", QString::fromLatin1(kPicFileListView), QStringLiteral("*"), QString::fromLatin1(kPicFileListSort),
        PicFileListCondition(0, k.houseId, k.houseId, false));
    add("操作日志", QString::fromLatin1(kOpLogView), QStringLiteral("*"), QString::fromLatin1(kOpLogSort),
        OpLogCondition(k.saleId, k.logFlag));
    return out;
}

}  // namespace qv::test
