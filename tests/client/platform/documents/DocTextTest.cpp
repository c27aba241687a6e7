// The DOC text program is started only for a Word file, with its fixed arguments, and is
// killed at its time or output limit.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include "client/platform/documents/DocText.h"

using namespace qv::doc;

namespace {

// The eight signature bytes of an OLE compound file and 512 zeros. That is enough to get past the
// check on the file's start, so the program is really run, but there is no Word document inside.
const QByteArray kOleStart = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(512, '\0');

class DocTextTest : public ::testing::Test {
protected:
    void TearDown() override { SetDocTextProgram(QStringLiteral(QV_ANTIWORD)); }
};

}  // namespace

TEST_F(DocTextTest, TheArgumentsAreFixed) {
    EXPECT_EQ(DocTextArguments(QStringLiteral("/tmp/x/document.doc")),
              (QStringList{"-m", "UTF-8.txt", "-w", "0", "/tmp/x/document.doc"}));
}

TEST_F(DocTextTest, AHangingProgramIsKilledAtItsTimeLimit) {
    SetDocTextProgram(QStringLiteral(QV_STANDIN_HANG));
    QElapsedTimer t;
    t.start();
    const DocRead r = ReadDocText(kOleStart, {1500, kDocTextOutputLimit});
    EXPECT_LT(t.elapsed(), 60000);  // a hang guard, not a timing
    EXPECT_EQ(r.error, QStringLiteral("读取文档超时，已停止读取！"));
    EXPECT_TRUE(r.text.paragraphs.empty());
}

TEST_F(DocTextTest, AProgramThatNeverStopsWritingIsKilledAtTheOutputLimit) {
    SetDocTextProgram(QStringLiteral(QV_STANDIN_FLOOD));
    const DocRead r = ReadDocText(kOleStart);
    EXPECT_EQ(r.error, QStringLiteral("文档的文字过多，已停止读取！"));
    EXPECT_TRUE(r.text.paragraphs.empty());
}

TEST_F(DocTextTest, NothingIsStartedForAFileThatIsNotAWordDocument) {
    // A stand-in that would hang shows that nothing was started: the refusal comes at once.
    SetDocTextProgram(QStringLiteral(QV_STANDIN_HANG));
    struct Case {
        const char* what;
        QByteArray bytes;
        QString error;
    };
    // The last case is one byte over the limit: 51200 * 1024 is 52,428,800 bytes, so 52,428,801
    // must be refused.
    const std::vector<Case> cases = {
        {"a PDF named .doc", QByteArray("%PDF-1.4\n%\xE2\xE3\n"), NotThisTypeText()},
        {"empty", QByteArray(), NotThisTypeText()},
        {"over the limit", QByteArray(51200 * 1024 + 1, 'D'), TooLargeText()},
    };
    for (const Case& c : cases) {
        QElapsedTimer t;
        t.start();
        // The time limit of 30 seconds lies above the 20 seconds allowed below. Had the hanging
        // program been started, the call would overrun that bound even if the limit then killed
        // it.
        EXPECT_EQ(ReadDocText(c.bytes, {30000, kDocTextOutputLimit}).error, c.error) << c.what;
        EXPECT_LT(t.elapsed(), 20000) << c.what;
    }
    // An unset program stands for one that is not installed. The file's start is a valid one here,
    // so the message must come from the missing program and not from the type check.
    SetDocTextProgram(QString());
    EXPECT_EQ(ReadDocText(kOleStart).error, QStringLiteral("本机未安装读取Word文档的程序antiword，不能浏览！"));
}

TEST_F(DocTextTest, AnOleFileThatIsNoWordDocumentLeavesTheViewEmpty) {
    if (QStringLiteral(QV_ANTIWORD).isEmpty()) GTEST_SKIP() << "antiword is not installed (scripts/setup)";
    const DocRead r = ReadDocText(kOleStart);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.text.paragraphs.empty());
}
