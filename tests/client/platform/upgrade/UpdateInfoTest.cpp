/*
 * Checks the description file of an update and the keys behind it: writing and parsing, the two
 * signatures, the package checks, the sealed secret key and the updater's settings. InfoFile signs
 * a small package once per test, and the tests then alter one thing at a time to see it refused.
 * Many cases also compare part of the message, which shows that the intended check, not some other
 * one, did the refusing.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <nlohmann/json.hpp>

#include "common/Base64.h"
#include "client/platform/upgrade/UpdateInfo.h"
#include "client/platform/upgrade/UpdateSigning.h"
#include "client/platform/upgrade/UpgradeSettings.h"

namespace qv::upgrade {
namespace {

using Json = nlohmann::ordered_json;

// Names may use ASCII letters, digits, dots, hyphens and underscores. Separators, a leading dot or
// hyphen, double dots, spaces and control characters are refused, and so is a name of 129
// characters.
TEST(UpdateInfo, PlainFileNames) {
    for (const char* ok : {"cltupdate.exe", "Setup_22.2-0.run", "a", "1.sh"}) EXPECT_TRUE(IsPlainFileName(ok)) << ok;
    for (const char* bad : {"", "../cltupdate.exe", "c/cltupdate.exe", "/tmp/x", ".hidden", "a..b", "..",
                            "a\\b", "名字.exe", "a b", "-rf", "x:y", "a\nb"})
        EXPECT_FALSE(IsPlainFileName(bad)) << bad;
    EXPECT_FALSE(IsPlainFileName(std::string(129, 'a')));
}

// Gives each test a fresh key pair and a signed info. The descriptive fields are set before
// SignPackage because the signature covers them; that call adds the size, the hash and the
// signatures.
class InfoFile : public ::testing::Test {
protected:
    void SetUp() override {
        keys = GenerateKeyPair();
        info.version = "22.2.0.2026";
        info.build = 2026011501;
        info.fileName = "cltupdate.exe";
        info.notes = "修复收据打印\n第二行";
        ASSERT_TRUE(SignPackage(package, keys.secretKey, &info));
    }
    KeyPair keys;
    UpdateInfo info;
    std::string package = "setup program bytes";
};

TEST_F(InfoFile, WritesReadsAndVerifies) {
    UpdateInfo back;
    // The notes contain a line break and Chinese text, so the round trip also covers escaping; the
    // signature can only verify below if the fields come back unchanged.
    ASSERT_TRUE(ParseUpdateInfo(SerializeUpdateInfo(info), &back));
    EXPECT_EQ(back.version, info.version);
    EXPECT_EQ(back.build, info.build);
    EXPECT_EQ(back.fileName, info.fileName);
    EXPECT_EQ(back.size, package.size());
    EXPECT_EQ(back.sha256, Sha256Hex(package));
    EXPECT_EQ(back.notes, info.notes);
    EXPECT_TRUE(VerifyInfoSignature(back, keys.publicKey));
    EXPECT_TRUE(VerifyPackage(package, back, keys.publicKey));
    // SHA-256 of "abc", the standard test vector.
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(InfoFile, SignedFieldsCannotChange) {
    const KeyPair other = GenerateKeyPair();
    // The info is intact here, so only the foreign key can make this fail.
    EXPECT_FALSE(VerifyInfoSignature(info, other.publicKey));
    struct Case {
        const char* name;
        void (*change)(UpdateInfo&);
    } cases[] = {
        {"build", [](UpdateInfo& i) { i.build += 1; }},
        {"version", [](UpdateInfo& i) { i.version = "22.3"; }},
        {"file", [](UpdateInfo& i) { i.fileName = "other.exe"; }},
        {"size", [](UpdateInfo& i) { i.size += 1; }},
        {"sha256", [](UpdateInfo& i) { i.sha256[0] = i.sha256[0] == '0' ? '1' : '0'; }},
        {"notes", [](UpdateInfo& i) { i.notes += "!"; }},
    };
    // Each case alters a copy, so exactly one field differs from what was signed. The hash case
    // swaps its first digit for another valid one, which leaves the format correct.
    for (const auto& c : cases) {
        UpdateInfo changed = info;
        c.change(changed);
        EXPECT_FALSE(VerifyInfoSignature(changed, keys.publicKey)) << c.name;
    }
}

TEST_F(InfoFile, PackageChecks) {
    // The cases follow the order of the checks. The package has 19 bytes: 20 and 18 fail on size,
    // while 19 bytes of x pass that and fail on the hash.
    struct Case {
        const char* name;
        std::string bytes;
        const char* errorPart;
    } cases[] = {
        {"one byte more", package + "x", "大小"},
        {"one byte less", package.substr(1), "大小"},
        {"same size, other bytes", std::string(package.size(), 'x'), "SHA-256"},
    };
    for (const auto& c : cases) {
        const qv::Status s = VerifyPackage(c.bytes, info, keys.publicKey);
        EXPECT_FALSE(s) << c.name;
        EXPECT_NE(s.message().find(c.errorPart), std::string::npos) << c.name << ": " << s.message();
    }
    // Hash right, signature by someone else.
    const KeyPair other = GenerateKeyPair();
    UpdateInfo forged = info;
    // Signing again with the other secret key keeps size and hash correct for the package, so the
    // signature is the only thing left to refuse.
    ASSERT_TRUE(SignPackage(package, other.secretKey, &forged));
    const qv::Status s = VerifyPackage(package, forged, keys.publicKey);
    EXPECT_NE(s.message().find("数字签名"), std::string::npos) << s.message();
}

TEST_F(InfoFile, RefusesBrokenFiles) {
    const Json good = Json::parse(SerializeUpdateInfo(info));
    // Several cases pass one check to reach the next: 64 times g has the right length but is not
    // hex, and the encoded word short is valid Base64 but too few bytes for a signature. The size
    // case is one byte over 1 GiB, or 1073741825.
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        const char* errorPart;
    } cases[] = {
        {"wrong format", [](Json& j) { j["format"] = "other"; }, "不支持"},
        {"no build", [](Json& j) { j.erase("build"); }, "build"},
        {"build as text", [](Json& j) { j["build"] = "2026011501"; }, "build"},
        {"negative build", [](Json& j) { j["build"] = -5; }, "内部版本号"},
        {"negative size", [](Json& j) { j["size"] = -1; }, "size"},
        {"zero size", [](Json& j) { j["size"] = 0; }, "大小"},
        {"size beyond the limit", [](Json& j) { j["size"] = (1ULL << 30) + 1; }, "大小"},
        {"short hash", [](Json& j) { j["sha256"] = "abcd"; }, "SHA-256"},
        {"hash not hex", [](Json& j) { j["sha256"] = std::string(64, 'g'); }, "SHA-256"},
        {"signature not Base64", [](Json& j) { j["signature"] = "***"; }, "签名"},
        {"signature too short", [](Json& j) { j["signature"] = qv::Base64Encode("short"); }, "签名"},
        {"no info signature", [](Json& j) { j.erase("infosignature"); }, "infosignature"},
        {"path as file name", [](Json& j) { j["file"] = "../cltupdate.exe"; }, "文件名"},
        {"folder in file name", [](Json& j) { j["file"] = "c/cltupdate.exe"; }, "文件名"},
        {"version with letters", [](Json& j) { j["version"] = "v22.2"; }, "版本号"},
        {"version with empty group", [](Json& j) { j["version"] = "22..2"; }, "版本号"},
        {"notes not text", [](Json& j) { j["notes"] = 5; }, "notes"},
    };
    for (const auto& c : cases) {
        // Starts from the good document each time, so the defects do not add up.
        Json j = good;
        c.change(j);
        UpdateInfo out;
        const qv::Status s = ParseUpdateInfo(j.dump(), &out);
        EXPECT_FALSE(s) << c.name;
        EXPECT_NE(s.message().find(c.errorPart), std::string::npos) << c.name << ": " << s.message();
    }
    UpdateInfo out;
    EXPECT_FALSE(ParseUpdateInfo("not json", &out));
    // Valid JSON is not enough; the top level has to be an object.
    EXPECT_FALSE(ParseUpdateInfo("[1,2]", &out));

    // An upper-case hash is read as the same hash, and still verifies.
    Json upper = good;
    std::string sha = info.sha256;
    // The cast is needed because toupper is undefined for negative char values.
    for (char& ch : sha) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    upper["sha256"] = sha;
    ASSERT_TRUE(ParseUpdateInfo(upper.dump(), &out));
    EXPECT_TRUE(VerifyInfoSignature(out, keys.publicKey));
}

TEST(SecretKeyFile, SealedUnderThePassphrase) {
    const KeyPair keys = GenerateKeyPair();
    // The minimum libsodium cost limits keep the key derivation quick in a test.
    const std::string sealed =
        SealSecretKey(keys, "正确的口令", crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN);
    ASSERT_FALSE(sealed.empty());
    EXPECT_EQ(sealed.find(qv::Base64Encode(keys.secretKey)), std::string::npos);

    KeyPair back;
    ASSERT_TRUE(OpenSecretKey(sealed, "正确的口令", &back));
    EXPECT_EQ(back.secretKey, keys.secretKey);
    EXPECT_EQ(back.publicKey, keys.publicKey);

    // Stays empty through the failed attempts, showing that a wrong passphrase hands out no part
    // of a key.
    KeyPair untouched;
    EXPECT_FALSE(OpenSecretKey(sealed, "错误的口令", &untouched));
    EXPECT_TRUE(untouched.secretKey.empty());

    Json j = Json::parse(sealed);
    std::string box = *qv::Base64Decode(j["box"].get<std::string>());
    // One flipped bit in the sealed box must be noticed even with the right passphrase.
    box[3] ^= 1;
    j["box"] = qv::Base64Encode(box);
    EXPECT_FALSE(OpenSecretKey(j.dump(), "正确的口令", &untouched));

    j = Json::parse(sealed);
    j["memlimit"] = 1ULL << 40;  // a damaged file must not make us allocate a terabyte
    EXPECT_FALSE(OpenSecretKey(j.dump(), "正确的口令", &untouched));

    j = Json::parse(sealed);
    // This public key is well-formed but belongs to another pair, so opening has to compare it
    // with the sealed secret key.
    j["publickey"] = qv::Base64Encode(GenerateKeyPair().publicKey);
    EXPECT_FALSE(OpenSecretKey(j.dump(), "正确的口令", &untouched));
}

TEST(UpgradeSettings, AddressesAndConfigIni) {
    // The slash at the end of the site address is not doubled, and the version becomes a folder of
    // its own. Without a site address the result is empty.
    EXPECT_EQ(UpgradeInfoUrl("http://www.example.cn/", "22.2"),
              "http://www.example.cn/down/upload/soft/x86/22.2/c/clt.inf");
    EXPECT_EQ(UpgradeInfoUrl("", "22.2"), "");

    QTemporaryDir dir;
    const QString ini = dir.filePath("config.ini");
    // The ini file does not exist yet, so this reads the defaults: no key, 5 s to connect and 30 s
    // for a response.
    UpdaterSettings s = LoadUpdaterSettings(ini);
    EXPECT_TRUE(s.publicKey.empty());
    EXPECT_EQ(s.connectTimeoutMs, 5000);
    EXPECT_EQ(s.responseTimeoutMs, 30000);
    std::ofstream(ini.toStdString()) << "[Other]\nupgradepublickey=AAAA\nupgradetimeout=60000\n";
    s = LoadUpdaterSettings(ini);
    // The key is taken as written, without being checked here, and upgradetimeout sets the
    // response timeout in milliseconds.
    EXPECT_EQ(s.publicKey, "AAAA");
    EXPECT_EQ(s.responseTimeoutMs, 60000);
}

}  // namespace
}  // namespace qv::upgrade
