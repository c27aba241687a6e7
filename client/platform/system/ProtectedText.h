#pragma once
// Texts the client keeps on disk that must not be readable there (the
// server's access code, a remembered login password): encrypted with
// libsodium's crypto_secretbox under a key of this user. The key is 32
// random bytes in $XDG_CONFIG_HOME/quorvel/key (~/.config/quorvel/key),
// outside the program folder, made on first use with owner-only permissions;
// a key file anyone else could read or write is refused.
//
// Stored form: "QV1:" + Base64 of nonce and sealed text. The empty text is
// stored as the empty text.
#include <QString>
#include <optional>

namespace qv {

QString ProtectedKeyFile();

// The stored form; nothing (with the reason) when no usable key exists.
std::optional<QString> ProtectText(const QString& plain, QString* error = nullptr);
// The plain text of a stored form; nothing when it is not one of ours, was
// sealed under another key or was changed.
std::optional<QString> UnprotectText(const QString& stored);

}  // namespace qv
