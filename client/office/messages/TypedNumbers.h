#pragma once
// Sending one text to typed numbers, without its window: the number list of
// the numbers box, the content as it is queued, and the queue request.
#include <QString>
#include <QStringList>
#include <vector>

#include "client/office/messages/SmsQueueBatches.h"

namespace qv {

struct TypedNumber {
    QString mobile;   // the checked 11-digit number
    QString contact;  // everything after the line's first ASCII comma, as written
    int line = -1;    // the line it was read from (0-based)
};

// The box's text as its lines (CR LF, LF and CR all end a line).
QStringList NumberBoxLines(const QString& text);
// Each line: the number before the first ASCII comma, checked with
// CheckMobileNo; the rest of the line is the contact. Empty lines and
// rejected numbers are left out, duplicates kept, in the lines' order.
std::vector<TypedNumber> ParseNumberList(const QStringList& lines);
// The content queued: trimmed, every CR and LF removed.
QString TypedSmsContent(const QString& raw);

// "AA_OA_Mysms/" in batches the server takes: "snddata0" … [0, number, contact, content],
// then the envelope with "referbilltype" "4".
std::vector<SmsBatch> BuildTypedQueueBatches(const std::vector<TypedNumber>& numbers, const QString& content,
                                             int accountId, int operatorId, const SmsBatchLimits& limits = {});
// The box's lines without those of the first `queued` numbers: what is left to send.
QStringList LinesNotQueued(const QStringList& lines, const std::vector<TypedNumber>& numbers, int queued);

}  // namespace qv
