/*
 * Reads and writes the JSON description of a setup program, and checks both against an Ed25519
 * public key. ParseUpdateInfo tests the form of the fields; whether the signatures are genuine is
 * decided later by VerifyInfoSignature and VerifyPackage. The first rebuilds the signed text with
 * CanonicalInfoText, the second compares the program's bytes with the size, hash and signature in
 * the UpdateInfo. VerifyPackage does not look at the information signature, so a caller needs both
 * checks.
 */
#include "client/platform/upgrade/UpdateInfo.h"

#include <sodium.h>

#include <mutex>
#include <nlohmann/json.hpp>

#include "common/Base64.h"

namespace qv::upgrade {
namespace {

using Json = nlohmann::ordered_json;

qv::Status FormatError(const std::string& why) { return qv::Status::Error("升级信息文件格式错误：" + why); }

// groups counts the dots, so the last group is not in it: "22.2.0.2026" ends with groups 3 and
// digits 4 and passes. "1." ends with digits 0 and "1..2" stops at its second dot, so both fail.
bool IsVersionText(std::string_view v) {
    // 1 to 4 groups of 1 to 9 digits, separated by single dots.
    int groups = 0, digits = 0;
    for (char c : v) {
        if (c >= '0' && c <= '9') {
            if (++digits > 9) return false;
        } else if (c == '.' && digits > 0) {
            ++groups;
            digits = 0;
        } else {
            return false;
        }
    }
    return digits > 0 && groups < 4;
}

// True for empty text; the caller checks the length itself.
bool IsLowerHex(std::string_view s) {
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Tests the form alone: valid Base64 of exactly 64 bytes. raw is untouched on failure.
bool DecodeSignature(std::string_view base64, std::string* raw) {
    auto bytes = qv::Base64Decode(base64);
    if (!bytes || bytes->size() != crypto_sign_BYTES) return false;
    *raw = std::move(*bytes);
    return true;
}

// The pointer leads into j and is valid only while j lives unchanged.
const Json* Member(const Json& j, const char* name) {
    auto it = j.find(name);
    return it == j.end() ? nullptr : &*it;
}

// A missing optional member is no error and leaves *out as it was; one of the wrong type is
// refused even when optional.
qv::Status ReadText(const Json& j, const char* name, bool required, std::string* out) {
    const Json* m = Member(j, name);
    if (!m) return required ? FormatError(std::string("缺少“") + name + "”") : qv::Status::Ok();
    if (!m->is_string()) return FormatError(std::string("“") + name + "”必须是文本");
    *out = m->get<std::string>();
    return qv::Status::Ok();
}

}  // namespace

// sodium_init returns 1 when the library was already initialised, so only a negative result counts
// as failure. The outcome is kept, and a failed start is not tried again.
bool SodiumReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = sodium_init() >= 0; });
    return ready;
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > 128) return false;
    const char first = name.front();
    // Keeps out names such as ".profile", which would be hidden, and "-x", which a command could
    // take for an option.
    if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || (first >= '0' && first <= '9')))
        return false;
    for (char c : name) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return name.find("..") == std::string_view::npos;
}

// Needs lower-case hex and both signatures in place, so it can pass only after signing. The
// version and file name rules also shut out line breaks, which CanonicalInfoText relies on to keep
// its lines distinct.
qv::Status ValidateUpdateInfo(const UpdateInfo& info) {
    if (!IsVersionText(info.version)) return FormatError("版本号无效：" + info.version);
    if (info.build <= 0) return FormatError("内部版本号必须是正整数");
    if (!IsPlainFileName(info.fileName)) return FormatError("安装程序文件名无效：" + info.fileName);
    if (info.size == 0 || info.size > kMaxPackageBytes) return FormatError("安装程序大小无效");
    if (info.sha256.size() != 64 || !IsLowerHex(info.sha256)) return FormatError("SHA-256 值无效");
    std::string raw;
    if (!DecodeSignature(info.signature, &raw)) return FormatError("安装程序签名无效");
    if (!DecodeSignature(info.infoSignature, &raw)) return FormatError("升级信息签名无效");
    return qv::Status::Ok();
}

qv::Status ParseUpdateInfo(std::string_view text, UpdateInfo* out) {
    // The last argument turns exceptions off; broken JSON gives a discarded value instead.
    const Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return FormatError("不是有效的 JSON 对象");
    UpdateInfo info;
    std::string format;
    if (auto s = ReadText(j, "format", true, &format); !s) return s;
    if (format != kInfoFormat) return FormatError("不支持的格式：" + format);
    if (auto s = ReadText(j, "version", true, &info.version); !s) return s;
    if (auto s = ReadText(j, "file", true, &info.fileName); !s) return s;
    if (auto s = ReadText(j, "sha256", true, &info.sha256); !s) return s;
    if (auto s = ReadText(j, "signature", true, &info.signature); !s) return s;
    if (auto s = ReadText(j, "infosignature", true, &info.infoSignature); !s) return s;
    if (auto s = ReadText(j, "notes", false, &info.notes); !s) return s;

    const Json* build = Member(j, "build");
    if (!build) return FormatError("缺少“build”");
    if (!build->is_number_integer()) return FormatError("“build”必须是整数");
    // An unsigned value above INT64_MAX, such as 9223372036854775808, does not fit the signed
    // field. It becomes -1, which ValidateUpdateInfo refuses as not positive.
    info.build = build->is_number_unsigned() && build->get<std::uint64_t>() > std::uint64_t(INT64_MAX)
                     ? -1
                     : build->get<std::int64_t>();
    const Json* size = Member(j, "size");
    if (!size) return FormatError("缺少“size”");
    // The parser stores whole numbers without a minus sign as unsigned, so -5 and 1.5 stop here,
    // while 0 is left to ValidateUpdateInfo.
    if (!size->is_number_unsigned()) return FormatError("“size”必须是正整数");
    info.size = size->get<std::uint64_t>();

    // Must come before validation, which refuses capitals. VerifyPackage also compares the hash as
    // text with lower-case output.
    for (char& c : info.sha256)
        if (c >= 'A' && c <= 'F') c = char(c - 'A' + 'a');
    if (auto s = ValidateUpdateInfo(info); !s) return s;
    *out = std::move(info);
    return qv::Status::Ok();
}

// ordered_json keeps the members in the order set here. downloadUrl is left out, and nothing is
// validated.
std::string SerializeUpdateInfo(const UpdateInfo& info) {
    Json j;
    j["format"] = kInfoFormat;
    j["version"] = info.version;
    j["build"] = info.build;
    j["file"] = info.fileName;
    j["size"] = info.size;
    j["sha256"] = info.sha256;
    j["signature"] = info.signature;
    j["notes"] = info.notes;
    j["infosignature"] = info.infoSignature;
    return j.dump(2) + "\n";
}

// Signer and verifier both build the text here, so changing a single byte of the layout makes
// existing signatures fail. The program's own signature is not included; the hash ties this text
// to the program.
std::string CanonicalInfoText(const UpdateInfo& info) {
    std::string s = "quorvel-update-info-1\n";
    s += "version=" + info.version + "\n";
    s += "build=" + std::to_string(info.build) + "\n";
    s += "file=" + info.fileName + "\n";
    s += "size=" + std::to_string(info.size) + "\n";
    s += "sha256=" + info.sha256 + "\n";
    s += "notes=" + info.notes;
    return s;
}

// *key is written only when the decoded text has exactly the length of a public key.
qv::Status DecodePublicKey(std::string_view base64, std::string* key) {
    if (base64.empty()) return qv::Status::Error("未设置升级公钥，无法校验安装程序");
    auto bytes = qv::Base64Decode(base64);
    if (!bytes || bytes->size() != crypto_sign_PUBLICKEYBYTES) return qv::Status::Error("升级公钥无效");
    *key = std::move(*bytes);
    return qv::Status::Ok();
}

qv::Status VerifyInfoSignature(const UpdateInfo& info, const std::string& publicKey) {
    if (!SodiumReady()) return qv::Status::Error("无法初始化加密库");
    std::string sig;
    // libsodium takes the key and signature as bare pointers and reads fixed lengths, so both
    // sizes must be checked before the call.
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || !DecodeSignature(info.infoSignature, &sig))
        return qv::Status::Error("升级信息签名校验失败");
    const std::string text = CanonicalInfoText(info);
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.data()),
                                    reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                    reinterpret_cast<const unsigned char*>(publicKey.data())) != 0)
        return qv::Status::Error("升级信息签名校验失败");
    return qv::Status::Ok();
}

// The cheap size comparison comes first and gives a cut-off download an error with both byte
// counts. The hash follows, and the signature is checked over the program's bytes themselves, not
// over their hash.
qv::Status VerifyPackage(std::string_view bytes, const UpdateInfo& info, const std::string& publicKey) {
    if (!SodiumReady()) return qv::Status::Error("无法初始化加密库");
    if (bytes.size() != info.size)
        return qv::Status::Error("安装程序大小与升级信息不符（应为 " + std::to_string(info.size) + " 字节，实际 " +
                                 std::to_string(bytes.size()) + " 字节）");
    if (Sha256Hex(bytes) != info.sha256) return qv::Status::Error("安装程序的 SHA-256 校验失败");
    std::string sig;
    if (publicKey.size() != crypto_sign_PUBLICKEYBYTES || !DecodeSignature(info.signature, &sig) ||
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.data()),
                                    reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                    reinterpret_cast<const unsigned char*>(publicKey.data())) != 0)
        return qv::Status::Error("安装程序的数字签名校验失败");
    return qv::Status::Ok();
}

std::string Sha256Hex(std::string_view bytes) {
    SodiumReady();
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Two digits per byte and the closing zero: 32 * 2 + 1 = 65. sodium_bin2hex writes lower case,
    // the form UpdateInfo holds.
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

}  // namespace qv::upgrade
