#pragma once
// "config.ini" as a person edits it: sections, key=value lines, comments.
// Writing a value changes only that line (or adds it at the end of its
// section), so the comments and the order of the file stay; the file is
// replaced in one step, never left half-written.
#include <QString>
#include <QStringList>

namespace qv {

class IniFile {
public:
    // A missing file reads as empty; false only when it exists and cannot be read.
    bool load(const QString& path);
    bool save(const QString& path) const;

    // Sections and keys are found in any letter case. A value in double
    // quotes keeps what is inside, with \" and \\ standing for a quote and a
    // backslash.
    QString value(const QString& section, const QString& key, const QString& defaultValue = QString()) const;
    bool contains(const QString& section, const QString& key) const;
    // Written in double quotes when the text has blanks at its ends, quotes,
    // backslashes, ";" or "#"; line breaks become blanks.
    void setValue(const QString& section, const QString& key, const QString& value);

    const QStringList& lines() const { return lines_; }

private:
    int sectionLine(const QString& section) const;  // -1 when absent
    int keyLine(const QString& section, const QString& key) const;
    QStringList lines_;
};

// A whole number as the settings mean it: optional blanks and sign, digits.
bool ParseWholeNumber(const QString& text, int* out);

}  // namespace qv
