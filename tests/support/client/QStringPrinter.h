#pragma once
// Lets failing expectations print QStrings as text instead of as lists of QChar.
#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
