#pragma once
// The update information file that the publisher puts beside the setup
// program, and the checks that decide whether a downloaded setup program may
// run.
//
// The file is UTF-8 JSON, one object:
//
//   {
//     "format": "quorvel-update-1",
//     "version": "22.2.0.2026",        // shown to people; digits and dots
//     "build": 2026011501,             // compared with the client's build number
//     "file": "cltupdate.exe",         // plain file name of the setup program
//     "size": 10485760,                // bytes of the setup program
//     "sha256": "<64 hex digits>",     // SHA-256 of the setup program
//     "signature": "<Base64>",         // Ed25519 detached signature of the setup program's bytes
//     "notes": "修复……",               // optional, free text
//     "infosignature": "<Base64>"      // Ed25519 signature of CanonicalInfoText()
//   }
//
// The setup program is downloaded from the folder the information file was
// served from (after redirects) under "file". Members not listed here are
// ignored. Both signatures are checked
// against the public key of the installation: the first proves the setup
// program is the publisher's, the second that the version, build, name, size
// and hash were published with it, so an old genuine setup program cannot be
// offered under a newer build number.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/Status.h"

namespace qv::upgrade {

inline constexpr const char* kInfoFormat = "quorvel-update-1";
inline constexpr std::uint64_t kMaxPackageBytes = 1ULL << 30;  // 1 GiB

struct UpdateInfo {
    std::string version;
    std::int64_t build = 0;
    std::string fileName;
    std::uint64_t size = 0;
    std::string sha256;         // lower-case hex
    std::string signature;      // Base64, 64 bytes
    std::string notes;
    std::string infoSignature;  // Base64, 64 bytes
    // Not part of the file: where the setup program is fetched from.
    std::string downloadUrl;
};

// Letters, digits, ".", "_" and "-", starting with a letter or digit, at most
// 128 characters: no folders, no "..", nothing hidden.
bool IsPlainFileName(std::string_view name);

// Field checks shared by the reader and the download.
qv::Status ValidateUpdateInfo(const UpdateInfo& info);
qv::Status ParseUpdateInfo(std::string_view text, UpdateInfo* out);
std::string SerializeUpdateInfo(const UpdateInfo& info);

// The bytes that "infosignature" signs: a fixed first line, then one
// "name=value" line per field in this order, the notes last (they may hold
// line breaks; the other fields cannot).
std::string CanonicalInfoText(const UpdateInfo& info);

// The raw 32-byte key from its Base64 text, or an error that says why not.
qv::Status DecodePublicKey(std::string_view base64, std::string* key);

qv::Status VerifyInfoSignature(const UpdateInfo& info, const std::string& publicKey);
// Size, SHA-256 and signature of the setup program's bytes, in that order.
qv::Status VerifyPackage(std::string_view bytes, const UpdateInfo& info, const std::string& publicKey);

std::string Sha256Hex(std::string_view bytes);

// sodium_init once; false when the library cannot be used.
bool SodiumReady();

}  // namespace qv::upgrade
