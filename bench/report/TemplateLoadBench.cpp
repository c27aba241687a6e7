// Loads templates made to be as slow as the limits allow — every element with the most
// attributes, start tags at their longest with names that differ only at their end, nesting as
// deep as the element count goes, each at the 16 MB file limit — and hostile ones past the
// limits (100 000 and 1 000 000 attributes on one element). Each figure is a whole
// ReadTemplate (scan, parse, model) of the bytes in memory; the anchor, measured in the same
// run, is QXmlStreamReader reading a 16 MB file of one text element to its end: the cost of
// merely tokenizing that many bytes. Rounds are taken in turn, the best counts. The target is a
// load or a refusal within 1 s for any file within the limits.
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
QByteArray MostAttributes() {
    QByteArray xml = "<report version=\"1\">\n";
    QByteArray element = "<x";
    for (int i = 0; i < kLimits.maxAttributes; ++i) element += " a" + QByteArray::number(i) + "=\"1\"";
    element += "/>\n";
    while (xml.size() + element.size() + 16 < kLimits.maxFileBytes && xml.count('\n') < kLimits.maxElements - 1)
        xml += element;
    return xml + "</report>\n";
}

// Names of equal length that differ at their last characters: the parser's comparisons of
// one name with the ones before it run over the whole name.
QByteArray LongestTags() {
    const int nameLength = static_cast<int>(kLimits.maxStartTagBytes / kLimits.maxAttributes) - 8;
    QByteArray element = "<x";
    for (int i = 0; i < kLimits.maxAttributes; ++i) {
        QByteArray name(nameLength - 4, 'n');
        name += QByteArray::number(1000 + i);
        element += " " + name + "=\"\"";
    }
    element += "/>\n";
    QByteArray xml = "<report version=\"1\">\n";
    while (xml.size() + element.size() + 16 < kLimits.maxFileBytes) xml += element;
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

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

struct Case {
    Case(const char* n, QByteArray b, bool within) : name(n), bytes(std::move(b)), withinLimits(within) {}
    const char* name;
    QByteArray bytes;
    bool withinLimits;
    double best = 1e100;
    bool ok = false;
    QString outcome;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<Case> cases;
    cases.emplace_back("128 attributes on every element, 16 MB", MostAttributes(), true);
    cases.emplace_back("256 KB start tags, names alike to their end, 16 MB", LongestTags(), true);
    cases.emplace_back("49 999 elements nested", DeepestNesting(), true);
    cases.emplace_back("100 000 attributes on one element (1 MB)", Hostile(100000), false);
    cases.emplace_back("1 000 000 attributes on one element (12 MB)", Hostile(1000000), false);
    const QByteArray anchorBytes = PlainText();
    double anchorBest = 1e100;
    bool anchorOk = true;
    for (int r = 0; r < reps; ++r) {
        auto t0 = Clock::now();
        QXmlStreamReader xml(anchorBytes);
        qint64 tokens = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            ++tokens;
        }
        anchorBest = std::min(anchorBest, Seconds(t0));
        anchorOk = anchorOk && !xml.hasError() && tokens > 3;
        for (Case& c : cases) {
            ReportDocument doc;
            t0 = Clock::now();
            const ReportStatus s = ReadTemplate(c.bytes, QString(), doc);
            c.best = std::min(c.best, Seconds(t0));
            c.ok = s.ok;
            c.outcome = s.ok ? QStringLiteral("loads") : QStringLiteral("refused: ") + s.text();
        }
    }
    std::printf("anchor: QXmlStreamReader through %.1f MB of one text element: %.3f s\n", anchorBytes.size() / 1048576.0,
                anchorBest);
    if (!anchorOk || anchorBest <= 0) {
        std::printf("the anchor failed: no ratio\n");
        return 1;
    }
    bool allWithin = true;
    for (const Case& c : cases) {
        std::printf("%-52s %6.1f MB %8.3f s  %6.2fx anchor  %s\n", c.name, c.bytes.size() / 1048576.0, c.best,
                    c.best / anchorBest, qPrintable(c.outcome.left(60)));
        if (c.best > 1.0) allWithin = false;
        if (!c.withinLimits && c.ok) allWithin = false;  // a hostile file must be refused
    }
    std::printf("every file loaded or refused within 1 s: %s\n", allWithin ? "yes" : "NO");
    return 0;
}
