#pragma once
// Who is logging in from where: the address and machine texts that the login
// and logout carry, and the look-ups of the maker's web service (its address
// is the setting gMakerWebUrl; without it the look-ups answer their failure
// results at once and nothing is sent).
#include <QString>

namespace qv {

// GET of a URL with its own short-lived client (connection 3000 ms, response
// 10000 ms): the body decoded as UTF-8, or the empty text on any failure.
QString HttpGetText(const QString& url);

// Everything after the first "ip:" of a reply, as it stands; empty without one.
QString TextAfterIpMarker(const QString& reply);
// The web-service path of the public-address look-up: the plain form, or the
// account form when gServerAccount is not empty.
QString WanIpLookupPath();

// The public address, or "获取外网IP失败".
QString GetWanIp();
// The demonstration server's address, or the empty text.
QString GetDemoServerIp();

// The first non-loopback network adapter's hardware address, "AA-BB-CC-DD-EE-FF";
// empty when the computer has none.
QString GetMacAddress();
QString GetLocalHostName();
// The first IPv4 address the host name resolves to; empty when it does not resolve.
QString GetLocalIp();
// The running system: name, version, kernel build and word size.
QString GetOsText();
// The program version from the build: "22.2.0.0000".
QString GetExeVersion();
// major "." minor "." release "." build, the build as four digits.
QString FormatExeVersion(int major, int minor, int release, int build);

// Local address + "[" + public address + "]".
QString GetClientAddressText();
// "@" host "@" adapter "@" system "@" version "(Build" client build ")".
QString GetMachineText();

}  // namespace qv
