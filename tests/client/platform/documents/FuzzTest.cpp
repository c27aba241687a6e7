// The readers over mutated, truncated and random inputs: each returns (no crash, no hang) and
// either reads the input or says in Chinese why it stopped. Runs a fixed number of mutations
// of small seeds, so a failure is repeatable.
#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "client/platform/documents/DocxReader.h"
#include "client/platform/documents/HtmlText.h"
#include "client/platform/documents/RtfReader.h"
#include "tests/client/platform/documents/FuzzChecks.h"
#include "tests/support/documents/TestZip.h"

using namespace qv::doc;

namespace {

// Works on its own copy, so the seed stays intact for the next round. It makes one to eight edits,
// but stops once a removal or a cut has left nothing, since an empty array has no position to
// edit.
QByteArray Mutate(QByteArray b, QRandomGenerator& g) {
    const int edits = 1 + g.bounded(8);
    for (int k = 0; k < edits && !b.isEmpty(); ++k) {
        const int at = g.bounded(static_cast<int>(b.size()));
        switch (g.bounded(5)) {
            case 0: b[at] = static_cast<char>(g.bounded(256)); break;
            case 1: b.remove(at, 1 + g.bounded(16)); break;
            // Copies 1 to 32 bytes from one place to another, which repeats pieces of real
            // structure, such as a group opened twice. A slice that runs past the end is
            // shortened.
            case 2: b.insert(at, b.mid(g.bounded(static_cast<int>(b.size())), 1 + g.bounded(32))); break;
            // Inserts a run of one character that has a meaning in RTF, XML or HTML. The string
            // holds eight of them, so the bound of the index must change with it.
            case 3: b.insert(at, QByteArray(1 + g.bounded(8), "{}\\<>&;'"[g.bounded(8)])); break;
            case 4: b.truncate(at); break;
        }
    }
    return b;
}

QByteArray RandomBytes(QRandomGenerator& g, int n) {
    QByteArray b(n, '\0');
    for (char& c : b) c = static_cast<char>(g.bounded(256));
    return b;
}

// Collects prefixes and mutations of each seed, then 50 random inputs, and hands them all to
// holds. Everything is drawn from one generator before the first check, so the same seed number
// gives the same inputs whatever the reader does.
void Fuzz(const std::vector<QByteArray>& seeds, bool (*holds)(const QByteArray&), quint32 seed, int rounds) {
    QRandomGenerator g(seed);
    std::vector<QByteArray> inputs;
    for (const QByteArray& s : seeds) {
        // Cuts the seed at about 64 evenly spaced lengths, starting with the empty input: 640
        // bytes give steps of 10. The minimum step of 1 keeps the loop moving for seeds shorter
        // than 64 bytes.
        for (qsizetype cut = 0; cut <= s.size(); cut += std::max<qsizetype>(1, s.size() / 64)) inputs.push_back(s.left(cut));
        for (int i = 0; i < rounds; ++i) inputs.push_back(Mutate(s, g));
    }
    for (int i = 0; i < 50; ++i) inputs.push_back(RandomBytes(g, g.bounded(4096)));
    // The first failure ends this function only, not the test that called it. The message shows
    // 200 hex digits, which are the first 100 bytes.
    for (const QByteArray& in : inputs) ASSERT_TRUE(holds(in)) << in.toHex().left(200).constData();
}

}  // namespace

TEST(Fuzz, RtfReader) {
    const std::vector<QByteArray> seeds = {
        R"({\rtf1\ansi\ansicpg936{\fonttbl{\f0\fcharset134 SimSun;}}{\colortbl;\red255\green0\blue0;})"
        R"(\f0\fs24 \'d6\'d0{\b\cf1 \u25991?}\par{\*\generator x;}{\field{\*\fldinst LINK}{\fldrslt y}}\tab z\cell\row})",
        R"({\rtf1\uc2 \u20013\'d6\'d0{\pict\bin4 abcd}\line{\i it}\ul u\ulnone\plain\fs99999 q})",
    };
    Fuzz(seeds, qvtest::RtfReadHolds, 20261216u, 1500);
}

TEST(Fuzz, DocxReader) {
    const QByteArray body =
        "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>正文</w:t><w:tab/><w:br/></w:r></w:p>"
        "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>格</w:t></w:r></w:p></w:tc><w:tc><w:p/></w:tc></w:tr></w:tbl>";
    // The second zip stores its XML uncompressed and without the w:document root, so the mutations
    // start from a less regular file as well.
    const std::vector<QByteArray> zips = {qvtest::BuildDocx(body),
                                          qvtest::BuildZip({{QStringLiteral("word/document.xml"), body, false}})};
    Fuzz(zips, qvtest::DocxReadHolds, 7u, 1500);
    // The XML alone, so the mutations reach the XML reader and not only the zip checks.
    const QByteArray xml = "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
                           "wordprocessingml/2006/main\"><w:body>" + body + "</w:body></w:document>";
    Fuzz({xml}, qvtest::DocxXmlReadHolds, 11u, 3000);
}

TEST(Fuzz, HtmlCharsetRule) {
    QRandomGenerator g(99u);
    const QByteArray seed = QByteArray("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                            "</head><body>\xD6\xD0\xCE\xC4</body></html>");
    for (int i = 0; i < 3000; ++i) {
        // Every tenth input is random and the others are mutations of the page, which gives 300
        // and 2700 of the 3000.
        QByteArray in = i % 10 == 0 ? RandomBytes(g, g.bounded(600)) : Mutate(seed, g);
        // A third of the inputs get a mark, and whether i is odd or even picks which: 1 gets the
        // UTF-16 one and 4 the UTF-8 one. Random inputs can get one too, as at 10.
        if (i % 3 == 1) in.prepend(i % 2 ? "\xFF\xFE" : "\xEF\xBB\xBF");  // behind each kind of mark
        ASSERT_TRUE(qvtest::HtmlCharsetHolds(in)) << in.toHex().constData();
    }
}
