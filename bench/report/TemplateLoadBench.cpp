// Loads templates made to be as slow as the limits allow — every element with the most
// attributes, start tags at their longest with names that differ only at their end, nesting as
// deep as the element count goes, each at the 16 MB file limit — and hostile ones past the
// limits (100 000 and 1 000 000 attributes on one element). Each figure is a whole
// ReadTemplate (scan, parse, model) of the bytes in memory; its anchor, measured in the same
// run, is QXmlStreamReader alone reading the same bytes to their end (what the loader cannot
// beat), and for the hostile files, which the tokenizer alone would take minutes over, reading
// 16 MB of one text element. Rounds are taken in turn, the best counts. The target is a load or
// a refusal within 1 s for any file within the limits.
// Usage: bench_template_load [repetitions]
#include <QByteArray>
#include <QCoreApplication>
#include <QXmlStreamReader>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "client/platform/report/TemplateIO.h"

using namespace qv::report;
using Clock = std::chrono::steady_clock;

namespace {

const TemplateLimits kLimits;

// Unknown elements: they count against the element limit only, not against the object limit.
// Elements of n attributes up to the file's allowance of attributes, the rest of the 16 MB a
// text (an embedded picture's Base64 is such a text).
QByteArray ManyAttributes(int n) {
    QByteArray xml = "<report version=\"1\">\n";
    QByteArray element = "<x";
    for (int i = 0; i < n; ++i) element += " a" + QByteArray::number(i) + "=\"1\"";
    element += "/>\n";
    for (int e = 0; (e + 1) * n <= kLimits.maxAttributesTotal - 2 && e < kLimits.maxElements - 4; ++e) xml += element;
    xml += "<band type=\"ReportTitle\"><text name=\"T\">";
    xml += QByteArray(kLimits.maxFileBytes - xml.size() - 64, 'a');
    return xml + "</text></band></report>\n";
}

// Names of equal length that differ at their last characters: the parser's comparisons of
// one name with the ones before it run over the whole name.
QByteArray LongestTags() {
    const int nameLength = static_cast<int>(kLimits.maxStartTagBytes / kLimits.maxAttributes) - 8;
    const int tags = kLimits.maxAttributesTotal / kLimits.maxAttributes;
    QByteArray element = "<x";
    for (int i = 0; i < kLimits.maxAttributes; ++i) {
        QByteArray name(nameLength - 4, 'n');
        name += QByteArray::number(1000 + i);
        element += " " + name + "=\"\"";
    }
    element += "/>\n";
    QByteArray xml = "<report version=\"1\">\n";
    for (int t = 0; t < tags && xml.size() + element.size() + 16 < kLimits.maxFileBytes; ++t) xml += element;
    return xml + "</report>\n";
}

QByteArray DeepestNesting() {
    const int depth = kLimits.maxElements - 1;
    QByteArray xml = "<report version=\"1\">";
    xml.reserve(depth * 9 + 64);
    for (int i = 0; i < depth; ++i) xml += "<x a=\"1\">";
    for (int i = 0; i < depth; ++i) xml += "</x>";
    return xml + "</report>";
}

QByteArray ManyAttributesPastTheTotal() {
    QByteArray element = "<x";
    for (int i = 0; i < kLimits.maxAttributes; ++i) element += " a" + QByteArray::number(i) + "=\"1\"";
    element += "/>\n";
    QByteArray xml = "<report version=\"1\">\n";
    while (xml.size() + element.size() + 16 < kLimits.maxFileBytes) xml += element;
    return xml + "</report>\n";
}

QByteArray Hostile(int attributes) {
    QByteArray xml = "<report version=\"1\"><band type=\"ReportTitle\"><text name=\"T\"";
    for (int i = 0; i < attributes; ++i) xml += " a" + QByteArray::number(i) + "=\"1\"";
    return xml + ">x</text></band></report>";
}

QByteArray PlainText() {
    QByteArray xml = "<report version=\"1\"><band type=\"ReportTitle\"><text name=\"T\">";
    xml += QByteArray(kLimits.maxFileBytes - 200, 'a');
    return xml + "</text></band></report>";
}

// The anchor of a file: QXmlStreamReader alone reading it to its end, as the loader's parser is
// set up (no namespace processing); false when it does not get through.
bool Tokenize(const QByteArray& bytes) {
    QXmlStreamReader xml(bytes);
    xml.setNamespaceProcessing(false);
    qint64 tokens = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        ++tokens;
    }
    return !xml.hasError() && tokens > 3;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Case {
    Case(const char* n, QByteArray b, bool within) : name(n), bytes(std::move(b)), withinLimits(within) {}
    const char* name;
    QByteArray bytes;
    bool withinLimits;
    double best = 1e100, anchor = 1e100;
    bool ok = false, anchorOk = true;
    QString outcome;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<Case> cases;
    cases.emplace_back("300 000 attributes, 128 an element, and text, 16 MB", ManyAttributes(kLimits.maxAttributes), true);
    cases.emplace_back("300 000 attributes, 8 an element, and text, 16 MB", ManyAttributes(8), true);
    cases.emplace_back("256 KB start tags of 128 names alike to their end", LongestTags(), true);
    cases.emplace_back("49 999 elements nested", DeepestNesting(), true);
    cases.emplace_back("16 MB of one text element", PlainText(), true);
    cases.emplace_back("100 000 attributes on one element (1 MB)", Hostile(100000), false);
    cases.emplace_back("1 800 000 attributes, 128 an element (16 MB)", ManyAttributesPastTheTotal(), false);
    cases.emplace_back("1 000 000 attributes on one element (12 MB)", Hostile(1000000), false);
    // Past the limits the tokenizer alone would take minutes: those files are compared with
    // the tokenizer reading 16 MB of plain text.
    const QByteArray plain = PlainText();
    double plainBest = 1e100;
    bool plainOk = true;
    for (int r = 0; r < reps; ++r) {
        auto t0 = Clock::now();
        plainOk = Tokenize(plain) && plainOk;
        plainBest = std::min(plainBest, Seconds(t0));
        for (Case& c : cases) {
            if (c.withinLimits) {
                t0 = Clock::now();
                c.anchorOk = Tokenize(c.bytes) && c.anchorOk;
                c.anchor = std::min(c.anchor, Seconds(t0));
            }
            ReportDocument doc;
            t0 = Clock::now();
            const ReportStatus s = ReadTemplate(c.bytes, QString(), doc);
            c.best = std::min(c.best, Seconds(t0));
            c.ok = s.ok;
            c.outcome = s.ok ? QStringLiteral("loads") : QStringLiteral("refused: ") + s.text();
        }
    }
    std::printf("QXmlStreamReader alone through 16 MB of one text element: %.3f s\n", plainBest);
    bool allWithin = true, anchorsOk = plainOk && plainBest > 0;
    for (const Case& c : cases) {
        const double anchor = c.withinLimits ? c.anchor : plainBest;
        const bool anchorOk = c.withinLimits ? c.anchorOk && c.anchor > 0 : plainOk && plainBest > 0;
        anchorsOk = anchorsOk && anchorOk;
        if (anchorOk)
            std::printf("%-52s %5.1f MB  load %7.3f s  anchor %7.3f s (%s)  %5.2fx  %s\n", c.name, c.bytes.size() / 1048576.0,
                        c.best, anchor, c.withinLimits ? "the same bytes" : "16 MB text", c.best / anchor,
                        qPrintable(c.outcome.left(60)));
        else
            std::printf("%-52s the anchor failed: no ratio\n", c.name);
        if (c.best > 1.0) allWithin = false;
        if (!c.withinLimits && c.ok) allWithin = false;  // a hostile file must be refused
    }
    std::printf("every file loaded or refused within 1 s: %s\n", allWithin ? "yes" : "NO");
    // A missing anchor gives no ratio, a file past its time or a hostile one loaded misses the target.
    return anchorsOk && allWithin ? 0 : 1;
}
