/*
 * Checks that texts protected by ProtectText come back through UnprotectText and that altered or
 * unrelated texts do not. Both functions depend on one key file per user, which the tests share;
 * the test that loosens its permissions therefore has to restore them before it ends.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include "client/platform/system/ProtectedText.h"

using namespace qv;

namespace {
// Keeps only the permission bits. The structure starts zeroed, so a failed stat yields 0 and
// matches none of the expected modes.
mode_t ModeOf(const QString& path) {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}
}  // namespace

TEST(ProtectedText, RoundTripNeverStoresThePlainText) {
    const QString secret = QStringLiteral("密码Pass'word;=1");
    const auto stored = ProtectText(secret);
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->startsWith(QStringLiteral("QV1:")));
    EXPECT_FALSE(stored->contains(QStringLiteral("Pass")));
    EXPECT_EQ(UnprotectText(*stored), secret);
    // A fresh nonce each time: the same text is never stored the same way twice.
    EXPECT_NE(*ProtectText(secret), *stored);
    EXPECT_EQ(ProtectText(QString()), QString());
    // Needed beside the comparison above, because Qt treats a null and an empty QString as equal.
    EXPECT_FALSE(ProtectText(QString())->isNull());  // stored as text, never as a null
    EXPECT_EQ(UnprotectText(QString()), QString());
}

TEST(ProtectedText, KeyIsKeptOutsideWithOwnerOnlyPermissions) {
    // Protecting any text first makes sure the key file exists before its size and mode are read.
    ASSERT_TRUE(ProtectText(QStringLiteral("x")).has_value());
    const QString key = ProtectedKeyFile();
    EXPECT_TRUE(key.startsWith(QString::fromUtf8(qgetenv("XDG_CONFIG_HOME"))));
    EXPECT_EQ(QFileInfo(key).size(), 32);
    EXPECT_EQ(ModeOf(key), 0600u);
    EXPECT_EQ(ModeOf(QFileInfo(key).absolutePath()), 0700u);
}

TEST(ProtectedText, ChangedPlainOrForeignTextsDoNotReadBack) {
    const QString stored = *ProtectText(QStringLiteral("abc123"));
    // Skips the four characters of the QV1: prefix; the bytes behind it are decoded, one bit of
    // the last byte is flipped, and the result is encoded again as well-formed Base64.
    QByteArray raw = QByteArray::fromBase64(stored.mid(4).toLatin1());
    raw[raw.size() - 1] = static_cast<char>(raw[raw.size() - 1] ^ 1);
    const QString tampered = QStringLiteral("QV1:") + QString::fromLatin1(raw.toBase64());
    for (const QString& bad : {tampered, QStringLiteral("abc123"), QStringLiteral("QV1:"), QStringLiteral("QV1:@@@@"),
                               QStringLiteral("QV1:AAAA")})
        EXPECT_FALSE(UnprotectText(bad).has_value()) << bad.toStdString();
}

TEST(ProtectedText, AKeyOthersCouldReadIsRefused) {
    const QString key = ProtectedKeyFile();
    ASSERT_TRUE(ProtectText(QStringLiteral("x")).has_value());
    const QString stored = *ProtectText(QStringLiteral("y"));
    ::chmod(QFile::encodeName(key).constData(), 0644);
    QString why;
    EXPECT_FALSE(ProtectText(QStringLiteral("z"), &why).has_value());
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(UnprotectText(stored).has_value());
    ::chmod(QFile::encodeName(key).constData(), 0600);
    // With the mode restored the earlier text opens again, which shows that the refusal neither
    // replaced nor removed the key.
    EXPECT_EQ(UnprotectText(stored), QStringLiteral("y"));
}
