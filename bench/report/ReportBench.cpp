// Prepares N one-page receipts of the sample template (each bill's tables bound
// and appended, as a batch print does) and exports them to one PDF; beside it,
// the anchor draws the very same primitives (texts, lines, boxes) straight onto
// a QPdfWriter with plain QPainter calls. Both in the same run, rounds taken in
// turn so that a figure and its anchor meet the same load; the best round counts.
// Usage: bench_report [bills] [repetitions]
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "client/platform/report/ReportEngine.h"
#include "client/platform/report/ReportExport.h"
#include "client/platform/report/TextBox.h"
#include "client/platform/widgets/FontSubstitutes.h"
#include "common/money/Amounts.h"

using namespace qv;
using namespace qv::report;
using Clock = std::chrono::steady_clock;

namespace {

// The engine gets plain pointers to both tables, so each pair lives behind a unique_ptr: its
// address stays the same while the vector of bills grows.
struct BillTables {
    MemTable master, detail;
};

// Every value is computed from the bill's index, so each run prepares the same data and figures
// from different runs can be compared.
std::vector<std::unique_ptr<BillTables>> MakeBills(int n) {
    static const char* items[] = {"物业费", "水费", "电费", "停车费", "垃圾清运费"};
    std::vector<std::unique_ptr<BillTables>> bills;
    for (int i = 0; i < n; ++i) {
        auto b = std::make_unique<BillTables>();
        MemTable& m = b->master;
        // Rows are loaded by position, so the order in which fields are added here has to match
        // the order of the values in loadRow below: eight texts, then the date, then the amount.
        for (const char* f : {"billcode", "by_housename", "by_houseno", "by_department", "by_chargetype", "by_skr", "by_op",
                              "m_remark"})
            m.addField(f, FieldType::WideString, 50);
        m.addField("billdate", FieldType::Date);
        m.addField("ss_amt", FieldType::Float);
        MemTable& d = b->detail;
        d.addField("by_chargeitemname", FieldType::WideString, 50);
        d.addField("startdate", FieldType::Date);
        d.addField("enddate", FieldType::Date);
        for (const char* f : {"startqty", "endqty", "qty", "price", "amt"}) d.addField(f, FieldType::Float);
        d.addField("d_remark", FieldType::WideString, 50);
        d.beginLoad();
        double total = 0;
        // Bills 0, 1 and 2 get 3, 4 and 5 lines, and bill 3 gets 3 again. Five is also the number
        // of entries in items, so a higher count would read past the array.
        const int lines = 3 + i % 3;
        for (int k = 0; k < lines; ++k) {
            // Bill 0 has quantities 1, 2, 3 at prices 0.6, 13.1, 25.6, which gives amounts 0.6,
            // 26.2 and 76.8 and a total of 103.6.
            const double qty = 1 + (i + k) % 7, price = 0.6 + k * 12.5;
            const double amt = RoundAmount(2, qty * price);
            // The rounded amounts are summed, so the receipt's total agrees with its lines; it is
            // rounded again below because adding doubles can leave a tiny remainder.
            total += amt;
            d.loadRow({Value{std::string(items[k])}, Value{DateTime::fromParts(2024, 5, 1)}, Value{DateTime::fromParts(2024, 5, 31)},
                       Value{0.0}, Value{0.0}, Value{qty}, Value{price}, Value{amt}, Value{std::string(k == 0 ? "一季度" : "")}});
        }
        d.endLoad();
        m.beginLoad();
        // Bill 31 becomes SK2024100031 at house A-1-115. Starting from 100000 keeps the codes
        // equally long for up to 900 000 bills.
        m.loadRow({Value{"SK2024" + std::to_string(100000 + i)}, Value{"业主" + std::to_string(i)},
                   Value{"A-" + std::to_string(i % 30) + "-" + std::to_string(101 + i % 17)}, Value{std::string("阳光花园")},
                   Value{std::string("现金")}, Value{std::string("李收款")}, Value{std::string("王开单")},
                   Value{std::string("五月物业费")}, Value{DateTime::fromParts(2024, 5, 20)}, Value{RoundAmount(2, total)}});
        m.endLoad();
        bills.push_back(std::move(b));
    }
    return bills;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The anchor: each primitive as one plain QPainter call at the writer's own
// resolution, with each font made once: a text is one drawText into its box
// (all texts of the receipt are single lines), a line one drawLine, a filled
// box one fillRect. (Placing texts by their advance and drawing at a baseline
// was slower: Qt then shapes each text twice.)
void DrawStraight(const PreparedReport& report, const QString& path) {
    QByteArray bytes;  // in memory first, as the export does
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // The scale k below is built on this same 1200 dots per inch; changing one without the other
    // would draw everything at the wrong size.
    writer.setResolution(1200);
    const auto& first = report.pages.front().page;
    // The sides are passed swapped because the landscape orientation turns them back: a page 210
    // mm wide and 90 mm high is given as 90 x 210. The first page's size serves for the whole
    // document.
    writer.setPageSize(QPageSize(QSizeF(first.height, first.width), QPageSize::Millimeter));
    writer.setPageOrientation(QPageLayout::Landscape);
    // Without margins the painter's origin is the corner of the sheet, so page coordinates need
    // scaling only, no offset.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    // Dots per millimetre, about 47.24; a box 10 mm wide becomes about 472 dots.
    const double k = 1200 / 25.4;
    auto px = [k](const QRectF& r) { return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k); };
    QHash<QString, QFont> fonts;
    // The returned reference points into the hash and may not outlast the next insert, so callers
    // use it at once.
    auto fontOf = [&](const FontSpec& spec) -> const QFont& {
        const QString key = spec.family + QString::number(spec.size) + QLatin1Char(spec.bold ? 'b' : 'r');
        auto it = fonts.find(key);
        if (it == fonts.end()) it = fonts.insert(key, ReportFont(spec));  // the face and size the engine draws with
        return *it;
    };
    // The writer already starts on a page, so newPage comes only between pages; calling it for the
    // first one too would leave a blank sheet in front.
    bool firstPage = true;
    for (const PreparedPage& page : report.pages) {
        if (!firstPage) writer.newPage();
        firstPage = false;
        for (const Primitive& item : page.items) {
            if (const auto* t = std::get_if<PText>(&item)) {
                p.setFont(fontOf(t->font));
                p.setPen(t->color);
                const double pad = t->padding * k;
                const QRectF box = px(t->rect).adjusted(pad, pad, -pad, -pad);
                const int h = t->hAlign == HAlign::Center ? Qt::AlignHCenter : t->hAlign == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
                const int v = t->vAlign == VAlign::Center ? Qt::AlignVCenter : t->vAlign == VAlign::Bottom ? Qt::AlignBottom : Qt::AlignTop;
                p.drawText(box, h | v | Qt::TextSingleLine, t->text);
            } else if (const auto* l = std::get_if<PLine>(&item)) {
                p.setPen(QPen(l->color, l->width * k));
                p.drawLine(l->from * k, l->to * k);
            } else if (const auto* s = std::get_if<PShape>(&item)) {
                // An invalid colour means the shape has no fill, and nothing is drawn for it.
                if (s->fill.isValid()) p.fillRect(px(s->rect), s->fill);
            }
        }
    }
    // Ending the painter completes the PDF in the buffer, so it has to come before the bytes are
    // written to the file.
    p.end();
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // must be set before that. A value set by the caller is kept, and otherwise no display is
    // needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    InstallFontSubstitutes();
    const int bills = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int reps = argc > 2 ? std::atoi(argv[2]) : 3;
    const QString sample = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Print_bak/Sample_Receipt.fr3"));
    ReportEngine engine;
    const ReportStatus s = engine.loadFromFile(sample, QString());
    if (!s) {
        std::fprintf(stderr, "%s\n", qPrintable(s.text()));
        return 1;
    }
    QTemporaryDir dir;
    // Built once, outside the timed part, and kept until the end because the engine is bound to
    // these tables in every round.
    const auto tables = MakeBills(bills);
    double prepareBest = 1e100, exportBest = 1e100, anchorBest = 1e100;
    qint64 engineBytes = 0, anchorBytes = 0;
    for (int r = 0; r < reps; ++r) {
        auto t0 = Clock::now();
        for (int i = 0; i < bills; ++i) {
            engine.bindTable(1, &tables[static_cast<size_t>(i)]->master);
            engine.bindTable(2, &tables[static_cast<size_t>(i)]->detail);
            engine.setTitle(QStringLiteral("阳光物业收款收据"));
            // New on the first bill drops the pages of the previous round. With 1000 bills and 3
            // rounds the report ends with 1000 pages, not 3000.
            engine.prepare(i == 0 ? PrepareMode::New : PrepareMode::Append);
        }
        prepareBest = std::min(prepareBest, Seconds(t0));
        t0 = Clock::now();
        const QString enginePdf = dir.filePath(QStringLiteral("engine.pdf"));
        if (!ExportPdf(engine.prepared(), enginePdf)) return 1;
        exportBest = std::min(exportBest, Seconds(t0));
        engineBytes = QFileInfo(enginePdf).size();

        t0 = Clock::now();
        const QString anchorPdf = dir.filePath(QStringLiteral("anchor.pdf"));
        // Draws the pages prepared earlier in this round, so the anchor and the export work from
        // identical primitives. Writing the file counts in both times.
        DrawStraight(engine.prepared(), anchorPdf);
        anchorBest = std::min(anchorBest, Seconds(t0));
        anchorBytes = QFileInfo(anchorPdf).size();
    }
    const int pages = engine.prepared().pageCount();
    size_t primitives = 0;
    for (const auto& p : engine.prepared().pages) primitives += p.items.size();
    std::printf("bills: %d, pages: %d, primitives: %zu, best of %d rounds\n", bills, pages, primitives, reps);
    std::printf("  prepare (append per bill)            %7.3f s  %8.0f pages/s\n", prepareBest, pages / prepareBest);
    std::printf("  PDF export of the prepared pages     %7.3f s  %8.0f pages/s  (%lld KB)\n", exportBest, pages / exportBest,
                static_cast<long long>(engineBytes / 1024));
    // Adds the two best times, which may come from different rounds.
    std::printf("  prepare + export                     %7.3f s  %8.0f pages/s\n", prepareBest + exportBest,
                pages / (prepareBest + exportBest));
    std::printf("  anchor: same primitives, plain QPainter on QPdfWriter %7.3f s  %8.0f pages/s  (%lld KB)\n", anchorBest,
                pages / anchorBest, static_cast<long long>(anchorBytes / 1024));
    // With 2 s to prepare, 1 s to export and 1 s for the anchor this prints 3.00. The targets are
    // only printed; missing one does not change the exit code.
    std::printf("  ratio prepare+export / anchor        %5.2f   (target: at most 3)\n", (prepareBest + exportBest) / anchorBest);
    std::printf("  ratio export alone / anchor          %5.2f   (target: at most 1.5)\n", exportBest / anchorBest);
    // Each bill must fill exactly one page, otherwise the pages per second would not stand for
    // bills; a different count makes the run fail.
    return pages == bills ? 0 : 1;
}
