/*
 * Collects the texts that tell the server where a login comes from: public and local address, host
 * name, adapter, system and program version. GetClientAddressText and GetMachineText join these
 * parts. The public address goes through WanIpLookupPath, HttpGetText and TextAfterIpMarker, while
 * the other parts are read from the computer or the build. A look-up that fails gives an empty or
 * fixed text, so callers need no error path.
 */
#include "client/core/session/ClientIdentity.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QHostInfo>
#include <QNetworkInterface>
#include <QSysInfo>

#include "client/core/session/Globals.h"
#include "client/core/http/HttpClient.h"
#include "client/core/text/TextUtils.h"

#ifndef QV_VERSION_MAJOR
// Only the major number is tested, so a build that sets it must set the other three as well. With
// none set, the version reads "0.0.0.0000".
#define QV_VERSION_MAJOR 0
#define QV_VERSION_MINOR 0
#define QV_VERSION_PATCH 0
#define QV_VERSION_TWEAK 0
#endif

namespace qv {

namespace {
const QString kWanIpFailed = QStringLiteral("获取外网IP失败");
}

QString HttpGetText(const QString& url) {
    try {
        HttpClient http(10000, 3000);
        http.setUseSessionCookie(false);  // the session cookie is the application server's alone
        const HttpResponse r = http.get(url.toStdString());
        if (!r.ok) return {};
        return QString::fromUtf8(r.body.data(), static_cast<qsizetype>(r.body.size()));
    } catch (...) {
        // Exceptions end here, so a failed look-up looks the same to the caller as an empty reply.
        return {};
    }
}

QString TextAfterIpMarker(const QString& reply) {
    const qsizetype at = reply.indexOf(QStringLiteral("ip:"));
    if (at < 0) return {};
    // Skips the three characters of the marker. Nothing is trimmed, so a line break at the end of
    // the reply stays in the result.
    return reply.mid(at + 3);
}

QString WanIpLookupPath() {
    if (gServerAccount.isEmpty()) return QStringLiteral("/api/getmywanip.php");
    return QStringLiteral("/api/getwanip.php?type=2&softid=") + QString::number(gMajorVersion) +
           QStringLiteral("&version=") + VersionText() + QStringLiteral("&accountname=") +
           UrlPathEncode(gServerAccount);
}

QString GetWanIp() {
    if (gMakerWebUrl.isEmpty()) return kWanIpFailed;
    const QString ip = TextAfterIpMarker(HttpGetText(gMakerWebUrl + WanIpLookupPath()));
    // The failure is a visible text and not an empty one, so GetClientAddressText shows it inside
    // the brackets.
    return ip.isEmpty() ? kWanIpFailed : ip;
}

QString GetDemoServerIp() {
    if (gMakerWebUrl.isEmpty()) return {};
    return TextAfterIpMarker(HttpGetText(gMakerWebUrl + QStringLiteral("/testip.html")));
}

QString GetMacAddress() {
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        if (nif.flags().testFlag(QNetworkInterface::IsLoopBack)) continue;
        const QString hw = nif.hardwareAddress();
        const QStringList bytes = hw.split(u':');
        // An adapter without a six-part address is passed over; an empty address splits into one
        // empty part and fails this test too.
        if (bytes.size() != 6) continue;
        QStringList out;
        // Each part becomes two upper-case digits: "a" turns into "0A".
        for (const QString& b : bytes) out << b.toUpper().rightJustified(2, u'0');
        return out.join(u'-');
    }
    return {};
}

QString GetLocalHostName() { return QHostInfo::localHostName(); }

QString GetLocalIp() {
    const QByteArray name = GetLocalHostName().toUtf8();
    addrinfo hints{};
    // Asking for IPv4 only is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found) return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr;
    // The address pointer points into this list, so the list may be freed only after the
    // conversion to text.
    freeaddrinfo(found);
    return ok ? QString::fromLatin1(text) : QString();
}

QString GetOsText() {
    // The form of the platform's own description: "Name (Version v, Build b, 64-bit Edition)".
    return QSysInfo::prettyProductName() + QStringLiteral(" (Version ") + QSysInfo::productVersion() +
           QStringLiteral(", Build ") + QSysInfo::kernelVersion() + QStringLiteral(", ") +
           QString::number(QSysInfo::WordSize) + QStringLiteral("-bit Edition)");
}

QString FormatExeVersion(int major, int minor, int release, int build) {
    // The 4 is a minimum width: build 7 gives "0007", and 12345 keeps its five digits.
    return QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build, 4, 10, QChar(u'0'));
}

QString GetExeVersion() {
    return FormatExeVersion(QV_VERSION_MAJOR, QV_VERSION_MINOR, QV_VERSION_PATCH, QV_VERSION_TWEAK);
}

QString GetClientAddressText() {
    const QString wan = GetWanIp();
    QString text = GetLocalIp();
    if (!wan.isEmpty()) text += u'[' + wan + u']';
    return text;
}

QString GetMachineText() {
    // The separators are written even when a part is empty, so a computer without an adapter
    // address has two "@" in a row there.
    return u'@' + GetLocalHostName() + u'@' + GetMacAddress() + u'@' + GetOsText() + u'@' + GetExeVersion() +
           QStringLiteral("(Build") + QString::number(gClientBuild) + u')';
}

}  // namespace qv
