#pragma once
// Handing things to the desktop: a file to its program, a web address to the
// browser, a folder to the file browser, and the calculator. Nothing here
// waits for the program that opens them.
#include <QString>
#include <QStringList>
#include <utility>

class QUrl;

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

// What is handed to the desktop; it chooses the opening above and the words
// said when the desktop cannot open it.
enum class DesktopItem { File, Folder, WebAddress, Link };
// The opening of the kind; true when the desktop took the item.
bool OpenDesktopItem(DesktopItem kind, const QString& where);
// The sentence for an item the desktop could not open, ending in its path or
// address so that the user can open it another way.
QString CannotOpenText(DesktopItem kind, const QString& where);
// The kind and the path or address of a URL that went to the desktop.
std::pair<DesktopItem, QString> DesktopItemOf(const QUrl& url);

// The calculator programs tried in order, and the first one installed (its
// full path), or empty.
QStringList CalculatorCandidates();
QString FindCalculatorProgram();

}  // namespace qv
