#pragma once
// Reader of the text files of the localizer ("Res_DevChs.ini"): INI sections
// with key=text lines.
//
//   ; comment (also "#")
//   [Section]
//   Key=Text
//   Quoted="  text with blanks kept  "
//
// Keys and texts are trimmed; a text in double quotes keeps what is inside.
// In texts, \n, \t and \\ stand for a line break, a tab and a backslash; in
// keys, \= stands for "=" (Qt's source texts may contain one). The file is
// UTF-8 (with or without byte order mark) or, failing that, GBK, the encoding
// of files edited with Windows tools. A later key in a section replaces an
// earlier one.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "common/Status.h"

namespace qv {

class IniTexts {
public:
    // Replaces the contents; on an error the texts are empty and the status
    // names the first bad line.
    Status parse(const QByteArray& bytes);
    Status load(const QString& path);

    bool isEmpty() const { return sections_.isEmpty(); }
    bool contains(const QString& section, const QString& key) const;
    // The text, or a null QString when the section or key is absent.
    QString value(const QString& section, const QString& key) const;
    QStringList sections() const { return order_; }
    QStringList keys(const QString& section) const;

private:
    QHash<QString, QHash<QString, QString>> sections_;
    QStringList order_;
};

// Bytes → text: UTF-8 when they are valid UTF-8 (a leading BOM is dropped), else GBK.
QString DecodeIniBytes(const QByteArray& bytes);

}  // namespace qv
