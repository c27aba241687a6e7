#include "client/office/messages/TypedNumbers.h"

#include <QRegularExpression>

#include "client/core/session/Globals.h"
#include "client/core/text/TextUtils.h"
#include "client/platform/model/MemTableModel.h"

namespace qv {

QStringList NumberBoxLines(const QString& text) {
    static const QRegularExpression breaks(QStringLiteral("\r\n|\n|\r"));
    return text.split(breaks);
}

std::vector<TypedNumber> ParseNumberList(const QStringList& lines) {
    std::vector<TypedNumber> out;
    for (const QString& line : lines) {
        const qsizetype comma = line.indexOf(u',');
        const QString number = comma < 0 ? line : line.left(comma);
        const QString mobile = CheckMobileNo(number);
        if (mobile.isEmpty()) continue;
        out.push_back({mobile, comma < 0 ? QString() : line.mid(comma + 1)});
    }
    return out;
}

QString TypedSmsContent(const QString& raw) {
    QString s = raw.trimmed();
    s.remove(u'\r');
    s.remove(u'\n');
    return s;
}

RequestBody BuildTypedQueueBody(const std::vector<TypedNumber>& numbers, const QString& content) {
    RequestBody b;
    const std::string text = FromQString(content);
    for (size_t k = 0; k < numbers.size(); ++k)
        b.json()["snddata" + std::to_string(k)] =
            Json::array({0, FromQString(numbers[k].mobile), FromQString(numbers[k].contact), text});
    b.add("loginflag", "0").add("accountid", gAccountId).add("opid", gOperatorId);
    b.add("sndflag", "0").add("sndtbid", "0").add("sndcnt", static_cast<int>(numbers.size()));
    b.add("billtype", "0").add("referbilltype", "4");
    return b;
}

}  // namespace qv
