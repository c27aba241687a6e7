#pragma once
// Filling a text-message template from one record: which record each message
// type reads, which placeholder takes which field, in which order, and the
// queue request of a receipt's automatic message. No server, no screen.
#include <QString>
#include <optional>
#include <vector>

#include "client/core/requests/Requests.h"

namespace qv {

class MemTable;

struct SmsPlaceholder {
    QString placeholder;  // "<门牌号>"
    const char* field;    // "by_houseno"
};

// Where a message type's record comes from: 1, 2, 3 a receipt; 5 a charge
// reminder; 6 contract, 7 birthday, 8 owner reminders. Nothing for 4, for
// types above 8 and below 1 (their template comes back unchanged).
struct SmsRecordSource {
    QString table;
    QString condition;
    QString sort;
};
std::optional<SmsRecordSource> SmsRecordSourceFor(int type, int id);

// The placeholders a type fills, in the order they are replaced (the receipt
// types without "<收费明细>", which comes last). Empty for other types.
const std::vector<SmsPlaceholder>& SmsRecordPlaceholders(int type);
// The ten placeholders of one receipt line inside the line format.
const std::vector<SmsPlaceholder>& SmsLinePlaceholders();
inline QString SmsDetailPlaceholder() { return QStringLiteral("<收费明细>"); }

// Every occurrence of each placeholder, in order, replaced by the text form
// of its field in the row. A field the row does not have leaves its
// placeholder as written.
QString FillSmsPlaceholders(QString text, const std::vector<SmsPlaceholder>& placeholders, const MemTable& rows,
                            int row);
// The line format filled for every line, in order, joined by "、".
QString BuildSmsDetailText(const MemTable& lines, const QString& lineFormat);

// The queue request of one receipt message: "snddata0" [id, mobile, contact,
// text] first, then the envelope, "sndflag" "0", "sndtbid" "0", "sndcnt" "1",
// "billtype" "0" and "referbilltype" = the trigger.
RequestBody BuildBillSmsRequest(int saleId, const QString& mobile, const QString& linkman, const QString& text,
                                int trigger);

}  // namespace qv
