#pragma once
// Handing things to the desktop: a web address to the browser, a folder to
// the file browser, and the calculator. Nothing here waits for the program
// that opens them.
#include <QString>
#include <QStringList>

namespace qv {

// True for an absolute http or https address with a host.
bool IsWebAddress(const QString& url);
// Opens the address in the desktop's browser; false (nothing started) for
// anything that is not a web address or when the desktop refuses it.
bool OpenWebAddress(const QString& url);
// True for a "mailto:" address naming one mailbox ("mailto:a@b.cn").
bool IsMailAddress(const QString& url);
// A web address to the browser (OpenWebAddress) or a mail address to the
// desktop's mail program; false (nothing started) for any other kind of link.
bool OpenLinkAddress(const QString& url);
// Opens an existing folder in the desktop's file browser.
bool OpenLocalFolder(const QString& path);
// Opens an existing local file with the desktop's default program for its
// type, through the desktop service (never a shell); false for a path that is
// not an existing file or when the desktop refuses it.
bool OpenLocalFile(const QString& path);

// The calculator programs tried in order, and the first one installed (its
// full path), or empty.
QStringList CalculatorCandidates();
QString FindCalculatorProgram();

}  // namespace qv
