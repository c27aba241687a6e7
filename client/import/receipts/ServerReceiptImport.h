#pragma once
// The receipt import's backend on the real server: the name and charge item
// look-ups ("AA_GetPackData/" with the names' quotes doubled), the empty line
// table of "v_ss_saledetail a", the tiers through the data module's pair (or
// a pair of its own without the data module), the save through the wizard's
// client to "AA_EditBill/" and the receipt's automatic message.
#include <QString>
#include <memory>
#include <mutex>

#include "client/core/http/HttpClient.h"
#include "client/core/messages/SmsTemplates.h"
#include "client/import/receipts/ReceiptImport.h"
#include "client/receipts/logic/TierSource.h"
#include "common/MemTable.h"

namespace qv::import {

// The condition of a name look-up; the text's quotes are doubled.
QString NameCondition(NameKind kind, const QString& text);
// The table and fields of a name look-up ("aa_staff a", "staffid").
QString NameTable(NameKind kind);
QString NameFields(NameKind kind);
// The caption of the column a look-up serves ("开单人").
QString NameCaption(NameKind kind);

class ServerReceiptImport {
public:
    // save: the wizard's client for the saves (30000 ms); sms: the message settings taken when
    // the import started. Used on one thread.
    ServerReceiptImport(HttpClient& save, SmsSettings sms);
    ReceiptImportBackend Backend();

    HttpClient NHP_Detail1{kDetailResponseTimeoutMs, kConnectTimeoutMs};  // the empty line table
    HttpClient NHP_Query;   // charge items
    HttpClient NHP_Result;  // names
    MemTable FDM_Query, FDM_Result;

private:
    HttpClient& save_;
    SmsSettings sms_;
    // Without the data module: a tier pair of the run's own.
    HttpClient tierHttp_;
    MemTable tierTable_;
    std::mutex tierLock_;
    std::unique_ptr<ServerTierSource> tiers_;
};

}  // namespace qv::import
