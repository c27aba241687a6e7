/*
 * Turns the bytes of an INI text file into a two-level table, section to key to text, and answers
 * lookups from it. Loading reads the file and hands its bytes to parsing, which decodes them,
 * walks the lines and fills local tables that replace the members only once the last line has
 * passed. The hash serves lookups, while a separate list keeps the sections in file order; the two
 * must change together.
 */
#include "client/platform/widgets/IniTexts.h"

#include <QFile>
#include <QStringDecoder>

#include "common/text/GbkText.h"

namespace qv {

namespace {

QString LineError(int line, const QString& what) {
    return QStringLiteral("第%1行：%2").arg(line).arg(what);
}

// A single pass from left to right, so an escaped backslash followed by n yields a backslash and
// an n, not a line break. Unknown escapes and a backslash at the end stay as written.
QString UnescapeText(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar n = s.at(i + 1);
            if (n == QLatin1Char('n')) { out += QLatin1Char('\n'); ++i; continue; }
            if (n == QLatin1Char('t')) { out += QLatin1Char('\t'); ++i; continue; }
            if (n == QLatin1Char('\\')) { out += QLatin1Char('\\'); ++i; continue; }
        }
        out += c;
    }
    return out;
}

// Position of the first "=" not written as "\=", or -1.
qsizetype SplitPos(const QString& line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        // Skips each backslash together with the character after it. In a\=b=c the split is at
        // index 4; in a\\=b the backslashes pair up and the "=" at index 3 splits.
        if (line.at(i) == QLatin1Char('\\') && i + 1 < line.size()) {
            ++i;
            continue;
        }
        if (line.at(i) == QLatin1Char('='))
            return i;
    }
    return -1;
}

// Undoes only \= and \\, so \n in a key remains two characters, unlike in a text.
QString UnescapeKey(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\\') && i + 1 < s.size() &&
            (s.at(i + 1) == QLatin1Char('=') || s.at(i + 1) == QLatin1Char('\\'))) {
            out += s.at(++i);
            continue;
        }
        out += c;
    }
    return out;
}

}  // namespace

QString DecodeIniBytes(const QByteArray& bytes) {
    QByteArray b = bytes;
    if (b.startsWith("\xEF\xBB\xBF"))
        b.remove(0, 3);
    // Stateless makes a sequence cut off at the end of the data count as an error, instead of
    // being held for a next call. hasError() means something only after the decoding above it has
    // run.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(b);
    if (!utf8.hasError())
        return text;
    // Reached only when the bytes aren't valid UTF-8; GBK bytes that happen to form valid UTF-8
    // are therefore read as UTF-8.
    return QString::fromStdString(GbkToUtf8(std::string_view(b.constData(), static_cast<size_t>(b.size()))));
}

Status IniTexts::parse(const QByteArray& bytes) {
    // Cleared first, so that each early return below leaves the object empty.
    sections_.clear();
    order_.clear();
    const QString text = DecodeIniBytes(bytes);
    const QStringList lines = text.split(QLatin1Char('\n'));
    QString section;
    bool inSection = false;
    QHash<QString, QHash<QString, QString>> parsed;
    QStringList order;
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines.at(n).trimmed();  // also drops a CR of CR LF files
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        // Tested before the search for "=", so a key can't begin with "[".
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return Status::Error(LineError(n + 1, QStringLiteral("节名缺少“]”")).toStdString());
            section = line.mid(1, line.size() - 2).trimmed();
            if (section.isEmpty())
                return Status::Error(LineError(n + 1, QStringLiteral("节名为空")).toStdString());
            // A section that appears again adds to the first one and keeps its place in the order.
            if (!parsed.contains(section)) {
                parsed.insert(section, {});
                order.append(section);
            }
            inSection = true;
            continue;
        }
        const qsizetype eq = SplitPos(line);
        if (eq < 0)
            return Status::Error(LineError(n + 1, QStringLiteral("缺少“=”")).toStdString());
        if (!inSection)
            return Status::Error(LineError(n + 1, QStringLiteral("键值不在任何节中")).toStdString());
        // Splitting and trimming come before unescaping; otherwise an escaped "=" would look like
        // the separator.
        const QString key = UnescapeKey(line.left(eq).trimmed());
        if (key.isEmpty())
            return Status::Error(LineError(n + 1, QStringLiteral("键名为空")).toStdString());
        QString value = line.mid(eq + 1).trimmed();
        // The size check keeps a lone quote, which is both first and last character, from being
        // stripped. Blanks inside the quotes survive because trimming is already done.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        parsed[section].insert(key, UnescapeText(value));
    }
    sections_ = std::move(parsed);
    order_ = std::move(order);
    return Status::Ok();
}

Status IniTexts::load(const QString& path) {
    // Needed here as well, since a failed open returns before parse() can clear.
    sections_.clear();
    order_.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Status::Error((QStringLiteral("无法读取文件：") + path).toStdString());
    return parse(f.readAll());
}

// Tells a key with an empty text from an absent one, which the text alone may not show.
bool IniTexts::contains(const QString& section, const QString& key) const {
    auto it = sections_.constFind(section);
    return it != sections_.constEnd() && it->contains(key);
}

QString IniTexts::value(const QString& section, const QString& key) const {
    auto it = sections_.constFind(section);
    if (it == sections_.constEnd())
        return QString();
    auto k = it->constFind(key);
    return k == it->constEnd() ? QString() : *k;
}

// The keys come in the hash's arbitrary order, not that of the file.
QStringList IniTexts::keys(const QString& section) const {
    auto it = sections_.constFind(section);
    return it == sections_.constEnd() ? QStringList() : it->keys();
}

}  // namespace qv
