#pragma once
// The bulk composer's rules without its window: which list a mode messages,
// which template it fills, which of the source list's rows become messages,
// how a composed row is filled from the record the template was filled from,
// and the queue request of all rows.
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "client/core/messages/SmsTemplates.h"
#include "client/core/requests/Requests.h"
#include "client/office/messages/SmsQueueBatches.h"

namespace qv {

class MemTable;

// One kind of source list (SendMode 3 receipts, 5 charge, 6 contract,
// 7 birthday, 8 owner reminders).
struct ComposerMode {
    int sendMode = 0;
    const char* keyField;    // searched in the source table
    const char* phoneField;  // read from the source table
    int templateIndex;       // SM_GetSmsTemplate index (-1: the default format gSmsDefaultTemplet)
    // Fields of the filled record copied into the composed row.
    const char* sendqty;
    const char* senddate;
    const char* houseno;
    const char* housename;
    const char* linkman;
    const char* referbillcode;
    const char* referbillid;
};
// Nothing for a mode the composer does not know: it composes nothing.
std::optional<ComposerMode> ComposerModeOf(int sendMode);
// The mode's template text ("" for an unknown mode).
QString ComposerTemplate(int sendMode);

// A source record that gets a message when its template fills: its position
// in the selection (0-based), its key and its checked mobile number.
struct ComposerTarget {
    int position = 0;
    int64_t id = 0;
    QString phone;
};
// The walk over the selected rows' keys (in selection order), the last
// selected first: consecutive rows of one record count once; a record found
// in the source table with a mobile number becomes a target. A source table
// without the mode's key or phone field gives no target at all.
std::vector<ComposerTarget> ComposerTargets(const ComposerMode& mode, const MemTable& source,
                                            const std::vector<int64_t>& selectedKeys);
// The key of a source row (0 when the row or the field is missing or not a whole number).
int64_t SourceKeyAt(const MemTable& source, int row, const char* keyField);

// The composer table's fields when the server sent no structure.
void DefineComposerFields(MemTable& table);
// Appends and posts the row of one composed message.
void AddComposerRow(MemTable& table, const ComposerMode& mode, int position, const QString& phone,
                    const QString& text, const SmsRecordRow& record);

// "AA_OA_Mysms/" for every row of the table in its order, in batches the server takes:
// "snddata0" … first ([referbillid as a number, phone, linkman, sendcontent]), then the envelope.
std::vector<SmsBatch> BuildComposerQueueBatches(const MemTable& table, int sendMode, int accountId, int operatorId,
                                                const SmsBatchLimits& limits = {});

}  // namespace qv
