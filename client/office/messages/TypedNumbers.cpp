/*
 * Turns the text of a numbers box into checked numbers, builds the queue batches for them and
 * works out which lines remain after a partial send. The line index stored with a number links the
 * two ends: batches follow the order of the numbers, so a count of queued messages leads back to
 * the box's lines.
 */
#include "client/office/messages/TypedNumbers.h"

#include <QRegularExpression>

#include "client/core/text/TextUtils.h"
#include "client/platform/model/MemTableModel.h"

namespace qv {

QStringList NumberBoxLines(const QString& text) {
    // CR LF stands first so that it matches as one break; with \r tried first, it would split
    // twice and add an empty line.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text.split(breaks);
}

std::vector<TypedNumber> ParseNumberList(const QStringList& lines) {
    std::vector<TypedNumber> out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype comma = line.indexOf(u',');
        const QString number = comma < 0 ? line : line.left(comma);
        const QString mobile = CheckMobileNo(number);
        if (mobile.isEmpty()) continue;
        out.push_back({mobile, comma < 0 ? QString() : line.mid(comma + 1), static_cast<int>(i)});
    }
    return out;
}

QString TypedSmsContent(const QString& raw) {
    QString s = raw.trimmed();
    s.remove(u'\r');
    s.remove(u'\n');
    return s;
}

std::vector<SmsBatch> BuildTypedQueueBatches(const std::vector<TypedNumber>& numbers, const QString& content,
                                             int accountId, int operatorId, const SmsBatchLimits& limits) {
    const std::string text = FromQString(content);
    std::vector<Json> messages;
    messages.reserve(numbers.size());
    for (const TypedNumber& n : numbers)
        messages.push_back(Json::array({0, FromQString(n.mobile), FromQString(n.contact), text}));
    return SmsQueueBatches(messages, 4, accountId, operatorId, limits);
}

QStringList LinesNotQueued(const QStringList& lines, const std::vector<TypedNumber>& numbers, int queued) {
    std::vector<bool> sent(static_cast<size_t>(lines.size()), false);
    for (int k = 0; k < queued && k < static_cast<int>(numbers.size()); ++k) {
        const int line = numbers[static_cast<size_t>(k)].line;
        if (line >= 0 && line < lines.size()) sent[static_cast<size_t>(line)] = true;
    }
    QStringList left;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!sent[static_cast<size_t>(i)]) left << lines[i];
    return left;
}

}  // namespace qv
