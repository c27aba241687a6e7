/*
 * Checks an item and hands it to QDesktopServices; whatever fails its check returns false before
 * anything is started. OpenDesktopItem picks the opening by kind, and after a false CannotOpenText
 * words the message from the same kind and text. DesktopItemOf goes the other way, from a URL back
 * to such a pair. Addresses are trimmed and parsed strictly both when checked and when opened, so
 * the two steps see the same URL.
 */
#include "client/platform/system/DesktopOpen.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace qv {

bool IsWebAddress(const QString& url) {
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty()) return false;
    const QString scheme = u.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool OpenWebAddress(const QString& url) {
    if (!IsWebAddress(url)) return false;
    return QDesktopServices::openUrl(QUrl(url.trimmed(), QUrl::StrictMode));
}

bool IsMailAddress(const QString& url) {
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || u.scheme().toLower() != QLatin1String("mailto")) return false;
    // The path leaves out any "?subject=..." and is decoded, so an encoded comma (%2C) is found
    // below as well.
    const QString box = u.path();
    const qsizetype at = box.indexOf(u'@');
    return at > 0 && at == box.lastIndexOf(u'@') && at + 1 < box.size() && !box.contains(u',') &&
           !box.contains(u' ');
}

bool OpenLinkAddress(const QString& url) {
    if (IsWebAddress(url)) return OpenWebAddress(url);
    if (!IsMailAddress(url)) return false;
    return QDesktopServices::openUrl(QUrl(url.trimmed(), QUrl::StrictMode));
}

bool OpenLocalFolder(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir()) return false;
    // The path is made absolute so that the URL does not depend on the working directory of the
    // program that receives it.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool OpenLocalFile(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

bool OpenDesktopItem(DesktopItem kind, const QString& where) {
    switch (kind) {
        case DesktopItem::File:
            return OpenLocalFile(where);
        case DesktopItem::Folder:
            return OpenLocalFolder(where);
        case DesktopItem::WebAddress:
            return OpenWebAddress(where);
        case DesktopItem::Link:
            return OpenLinkAddress(where);
    }
    // Reached just by a value outside the enum.
    return false;
}

QString CannotOpenText(DesktopItem kind, const QString& where) {
    switch (kind) {
        case DesktopItem::File:
            return QStringLiteral("无法打开文件，请用其他程序打开：") + QDir::toNativeSeparators(where);
        case DesktopItem::Folder:
            return QStringLiteral("无法打开文件夹，请在文件管理器中打开：") + QDir::toNativeSeparators(where);
        case DesktopItem::Link:
            // Shows the mailbox alone, without "mailto:" or a subject. Any other link leaves the
            // switch and gets the web sentence.
            if (IsMailAddress(where))
                return QStringLiteral("无法打开邮件地址，请在邮件程序中写信给：") +
                       QUrl(where.trimmed(), QUrl::StrictMode).path();
            break;
        case DesktopItem::WebAddress:
            break;
    }
    return QStringLiteral("无法打开网址，请复制到浏览器中打开：") + where.trimmed();
}

std::pair<DesktopItem, QString> DesktopItemOf(const QUrl& url) {
    // Web addresses come back as Link too, since that kind covers both web and mail. A local path
    // that no longer exists counts as a File.
    if (!url.isLocalFile()) return {DesktopItem::Link, url.toString()};
    const QString path = url.toLocalFile();
    return {QFileInfo(path).isDir() ? DesktopItem::Folder : DesktopItem::File, path};
}

QStringList CalculatorCandidates() {
    return {QStringLiteral("gnome-calculator"), QStringLiteral("kcalc"), QStringLiteral("mate-calc"),
            QStringLiteral("galculator"), QStringLiteral("qalculate-gtk"), QStringLiteral("xcalc")};
}

QString FindCalculatorProgram() {
    for (const QString& name : CalculatorCandidates()) {
        // Searches the PATH, so the order of the candidates decides when several are installed.
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty()) return path;
    }
    return QString();
}

}  // namespace qv
