/*
 * Checks the error log writer through the files it leaves: one per day, in UTF-16LE with a single
 * byte order mark, one labelled entry per call. Each test passes its own fixed moment, which
 * decides both the file name and the time inside the entry, so nothing depends on the clock. The
 * file is then read back as bytes to check the mark and decoded to check the text. All files lie
 * under a temporary folder that goes away with the fixture.
 */
#include <gtest/gtest.h>

#include "tests/support/client/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "client/core/errorlog/ErrorLog.h"

namespace {

// A missing file reads as empty, so an entry that was never written shows up as a failed
// comparison.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The text after the byte order mark, read as UTF-16LE.
QString Utf16LeText(const QByteArray& bytes) {
    QString s;
    // The first two bytes are the mark and are skipped. An odd last byte is ignored, because a
    // full pair is needed for each character.
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
        s.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                             (static_cast<unsigned char>(bytes[i + 1]) << 8))));
    return s;
}

class ErrorLogTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Left uncreated on purpose: the first write has to make this folder as well as the ErrorLog
    // folder inside it.
    QString programDir() const { return dir.path() + QStringLiteral("/program"); }  // does not exist yet
    // The day must be written as in the file name: "2021-06-26" gives ErrorLog/2021-06-26.txt
    // under the program folder.
    QString logFile(const char* day) const {
        return programDir() + QStringLiteral("/ErrorLog/") + QString::fromLatin1(day) + QStringLiteral(".txt");
    }
    static QDateTime At(int y, int m, int d, int h, int n, int s) { return QDateTime(QDate(y, m, d), QTime(h, n, s)); }
};

TEST_F(ErrorLogTest, FirstCallCreatesFolderAndFileWithMarkLaterCallsAppend) {
    qv::WriteErrorLog(programDir(), 0, 3, 12, QStringLiteral("C_10000"), QStringLiteral("第2行：业主编号为空"),
                      At(2021, 6, 26, 9, 5, 7));
    // Same day as the first call, so this entry must be added to the file and may not replace it.
    qv::WriteErrorLog(programDir(), 1, 3, 12, QStringLiteral("C_10000"), QStringLiteral("second"),
                      At(2021, 6, 26, 23, 59, 59));
    const QByteArray bytes = ReadAll(logFile("2021-06-26"));
    ASSERT_GE(bytes.size(), 2);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    EXPECT_EQ(Utf16LeText(bytes),
              QStringLiteral("opflag：0\tactid：3\topid：12\toptime：[2021-06-26 09:05:07]\tcode：C_10000\t"
                             "msg：第2行：业主编号为空\r\n"
                             "opflag：1\tactid：3\topid：12\toptime：[2021-06-26 23:59:59]\tcode：C_10000\t"
                             "msg：second\r\n"));
    // A writer that put the mark before every entry would leave a second one in the middle of the
    // file.
    EXPECT_EQ(bytes.count(QByteArray("\xFF\xFE", 2)), 1);
}

// An entry keeps the same labels whatever it contains, so an empty code or message leaves only its
// label.
TEST_F(ErrorLogTest, EmptyCodeAndMessageKeepAllLabelsAndNothingIsEscaped) {
    qv::WriteErrorLog(programDir(), 0, 1, 2, QString(), QString(), At(2021, 1, 2, 3, 4, 5));
    // A tab and a line feed in the message are written as they are, so an entry can span several
    // lines; its own end is the CR LF pair.
    qv::WriteErrorLog(programDir(), 0, 1, 2, QStringLiteral("c"), QStringLiteral("a\tb\nc"), At(2021, 1, 2, 3, 4, 6));
    EXPECT_EQ(Utf16LeText(ReadAll(logFile("2021-01-02"))),
              QStringLiteral("opflag：0\tactid：1\topid：2\toptime：[2021-01-02 03:04:05]\tcode：\tmsg：\r\n"
                             "opflag：0\tactid：1\topid：2\toptime：[2021-01-02 03:04:06]\tcode：c\tmsg：a\tb\nc\r\n"));
}

// Two calls one second apart must part at midnight. The day comes from the moment passed in, and
// the second file gets a mark of its own.
TEST_F(ErrorLogTest, CallsAroundMidnightGoToTwoFiles) {
    qv::WriteErrorLog(programDir(), 0, 1, 1, QStringLiteral("C"), QStringLiteral("before"), At(2021, 12, 31, 23, 59, 59));
    qv::WriteErrorLog(programDir(), 0, 1, 1, QStringLiteral("C"), QStringLiteral("after"), At(2022, 1, 1, 0, 0, 0));
    EXPECT_TRUE(Utf16LeText(ReadAll(logFile("2021-12-31"))).endsWith(QStringLiteral("msg：before\r\n")));
    const QByteArray next = ReadAll(logFile("2022-01-01"));
    EXPECT_EQ(next.left(2), QByteArray("\xFF\xFE", 2));
    EXPECT_TRUE(Utf16LeText(next).endsWith(QStringLiteral("msg：after\r\n")));
}

// The mark has to depend on the file being empty, not on its having just been created.
TEST_F(ErrorLogTest, AnEmptyExistingFileGetsItsMark) {
    ASSERT_TRUE(QDir().mkpath(programDir() + QStringLiteral("/ErrorLog")));
    {
        // Opening for writing is enough to create a file of length zero. The block closes it
        // before the log writer opens it.
        QFile f(logFile("2021-03-04"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    qv::WriteErrorLog(programDir(), 0, 1, 1, QStringLiteral("C"), QStringLiteral("m"), At(2021, 3, 4, 1, 2, 3));
    EXPECT_EQ(ReadAll(logFile("2021-03-04")).left(2), QByteArray("\xFF\xFE", 2));
}

TEST_F(ErrorLogTest, FailuresAreSilent) {
    // The program "folder" is a file: no log can be written, and nothing is thrown.
    const QString blocker = dir.path() + QStringLiteral("/file");
    {
        // With a plain file in the folder's place, ErrorLog cannot be created below it.
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A failure to log must not disturb the caller, so it is neither thrown nor allowed to leave a
    // file.
    EXPECT_NO_THROW(qv::WriteErrorLog(blocker, 0, 1, 1, QStringLiteral("C"), QStringLiteral("m"),
                                      At(2021, 3, 4, 1, 2, 3)));
    EXPECT_FALSE(QFile::exists(blocker + QStringLiteral("/ErrorLog/2021-03-04.txt")));
}

}  // namespace
