/*
 * Keeps an INI file as a list of raw lines and looks sections and keys up by scanning them at each
 * call. Because nothing is parsed into a separate structure, setValue replaces or inserts a single
 * line and save writes the others back as they were loaded. Reading goes from keyLine to Unquote,
 * and writing goes through Quote, so the two must stay inverse to each other. Changes live in
 * memory until save is called.
 */
#include "client/shell/startup/IniFile.h"

#include <QFile>
#include <QSaveFile>

#include "client/platform/system/WholeFile.h"

namespace qv {

namespace {

// An empty result means the line is no header, and that includes "[ ]", whose name trims to
// nothing.
QString SectionName(const QString& line) {
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']')) return QString();
    return t.mid(1, t.size() - 2).trimmed();
}

bool IsComment(const QString& t) { return t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'); }

QString Unquote(const QString& raw) {
    const QString t = raw.trimmed();
    if (t.size() < 2 || !t.startsWith(u'"') || !t.endsWith(u'"')) return t;
    QString out;
    for (int i = 1; i < t.size() - 1; ++i) {
        if (t[i] == u'\\' && i + 1 < t.size() - 1) ++i;
        out += t[i];
    }
    return out;
}

QString Quote(QString v) {
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    // ";" and "#" force quotes although Unquote would read them unquoted as well. Backslashes and
    // quotes need them, since escapes are undone only inside quotes.
    const bool plain = v.trimmed() == v && !v.contains(u'"') && !v.contains(u'\\') && !v.contains(u';') &&
                       !v.contains(u'#');
    if (plain) return v;
    QString out = QStringLiteral("\"");
    for (QChar c : v) {
        if (c == u'"' || c == u'\\') out += u'\\';
        out += c;
    }
    return out + u'"';
}

}  // namespace

bool IniFile::load(const QString& path) {
    lines_.clear();
    QFile f(path);
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) return false;
    QString text = QString::fromUtf8(f.readAll());
    // A byte order mark left in place would keep a header on the first line from starting with
    // "[".
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines_ = text.split(u'\n');
    // The file's final line break yields one empty last element. Dropping it keeps the file from
    // growing by a line each time, since save adds a break at the end.
    if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
    return true;
}

bool IniFile::save(const QString& path) const {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = (lines_.join(u'\n') + u'\n').toUtf8();
    if (f.write(bytes) != bytes.size()) {
        // After a short write the new content is discarded, which leaves the existing file
        // untouched.
        f.cancelWriting();
        return false;
    }
    return CommitWhole(f);
}

int IniFile::sectionLine(const QString& section) const {
    for (int i = 0; i < lines_.size(); ++i)
        if (SectionName(lines_[i]).compare(section, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int IniFile::keyLine(const QString& section, const QString& key) const {
    const int start = sectionLine(section);
    if (start < 0) return -1;
    for (int i = start + 1; i < lines_.size(); ++i) {
        const QString t = lines_[i].trimmed();
        // The search ends at the next header, so when a section name occurs twice only the keys of
        // its first occurrence are found.
        if (!SectionName(t).isEmpty()) break;
        if (IsComment(t)) continue;
        const int eq = t.indexOf(u'=');
        // Requiring eq > 0 skips lines without "=" and lines with nothing before it.
        if (eq > 0 && t.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const { return keyLine(section, key) >= 0; }

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const {
    const int i = keyLine(section, key);
    if (i < 0) return defaultValue;
    const QString& line = lines_[i];
    // Cuts at the first "=", so "a=b=c" gives the value "b=c".
    return Unquote(line.mid(line.indexOf(u'=') + 1));
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    const QString line = key + u'=' + Quote(value);
    const int i = keyLine(section, key);
    if (i >= 0) {
        lines_[i] = line;
        return;
    }
    int start = sectionLine(section);
    if (start < 0) {
        // A blank line sets the new section apart, unless the file is empty or already ends with
        // one.
        if (!lines_.isEmpty() && !lines_.last().trimmed().isEmpty()) lines_.append(QString());
        lines_.append(u'[' + section + u']');
        lines_.append(line);
        return;
    }
    // After the section's last key line, before trailing blank or comment lines.
    int at = start + 1, lastKey = start;
    for (; at < lines_.size(); ++at) {
        const QString t = lines_[at].trimmed();
        if (!SectionName(t).isEmpty()) break;
        if (!IsComment(t)) lastKey = at;
    }
    // In a section without keys lastKey is still the header, so the line goes right below it. With
    // the header at 4, keys at 5 and 6 and a blank at 7, it is inserted at 7 and the blank moves
    // to 8.
    lines_.insert(lastKey + 1, line);
}

// Empty text, fractions such as "3.5" and numbers beyond the int range fail, and *out then keeps
// its old value, which callers use to hold a default.
bool ParseWholeNumber(const QString& text, int* out) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (ok && out) *out = v;
    return ok;
}

}  // namespace qv
