#pragma once
// The text of a binary Word document through antiword: the bytes are copied into a private
// temporary folder and the program is started directly (never through a shell) with a fixed
// argument list, under a time limit and an output limit; beyond either it is killed. Only the
// text is shown, not the formatting.
#include <QByteArray>
#include <QString>

#include "client/platform/documents/RichText.h"

namespace qv::doc {

inline constexpr int kDocTextTimeLimitMs = 20000;
inline constexpr qsizetype kDocTextOutputLimit = qsizetype(16) * 1024 * 1024;

// The program that reads DOC files: antiword found on the search path unless a setting (or a
// test) names another one; an empty name turns the reading off.
QString DocTextProgram();
void SetDocTextProgram(const QString& program);

// The arguments, always these: "-m" "UTF-8.txt" "-w" "0" and the copy's path.
QStringList DocTextArguments(const QString& copyPath);

struct DocTextLimits {
    int timeLimitMs = kDocTextTimeLimitMs;
    qsizetype outputLimit = kDocTextOutputLimit;
};

// Blocks the calling thread (a job thread) until the program ends or a limit is reached.
DocRead ReadDocText(const QByteArray& bytes, const DocTextLimits& limits = {});

}  // namespace qv::doc
