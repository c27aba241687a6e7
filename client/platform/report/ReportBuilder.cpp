/*
 * Lays a template and its data sets out into pages of primitives. The bands are compiled and
 * sorted once; a run then walks titles, page headers, master rows with their groups and details,
 * and summaries, breaking pages as bands stop fitting. While a band is rendered, its expressions
 * call back for fields, variables, totals and pictures, so the current rows, line numbers and sums
 * must be set before it is shown. Totals grow row by row and start again after the band that holds
 * them has printed, unless that is a data band.
 */
#include "client/platform/report/ReportBuilder.h"

#include <QSet>
#include <array>

#include "client/platform/report/BandStructure.h"
#include "common/TextForms.h"

namespace qv::report {

namespace {

// Slack in millimetres, so that rounding in the added heights does not push a band that just fits
// to the next page.
constexpr double kEps = 0.01;
constexpr int kMaxWarnings = 100;

// Ends a prepare that has made too many pages.
struct PageLimitReached {};

// Serves one build. The compiled bands and the warnings last through both passes, while run()
// resets what a pass changes. It refers to the input without copying it, so the document and the
// data must be set and stay alive until build() returns.
class Builder final : public EvalContext, public PictureFieldSource {
public:
    explicit Builder(const BuildInput& in) : in_(in), doc_(*in.document), data_(*in.data) {
        for (size_t i = 0; i < doc_.bands.size(); ++i) bands_.push_back(CompileBand(doc_.bands[i], static_cast<int>(i)));
        st_ = AnalyzeBands(bands_, warnings_);
        sites_ = CollectAggregates(bands_, st_, warnings_);
        // This room is kept free on each page, even where printOnFirstPage or printOnLastPage
        // leaves a footer out. Footers of 10 and 5 mm reserve 15.
        for (int f : st_.pageFooters)
            if (band(f).visible) footerReserve_ += band(f).height;
    }

    BuildResult build() {
        BuildResult r;
        if (UsesTotalPages(bands_)) {
            run();
            // The first pass runs with TOTALPAGES at 0. Only its page count is kept; the next
            // run() throws its pages away.
            totalPages_ = static_cast<int>(pages_.size());
            r.passes = 2;
        }
        run();
        r.pages = std::move(pages_);
        r.warnings = warnings_;
        return r;
    }

    // ---- EvalContext ----
    bool fieldValue(const ExprNode& n, ExprValue& out) override {
        int ds = 0, field = -1;
        // False means the data set or field is unknown. A known field without a current row
        // succeeds with a null value.
        if (!resolve(n, ds, field)) return false;
        const int row = currentRow(ds);
        out = row < 0 ? ExprValue() : data_.value(ds, row, field);
        return true;
    }

    bool variableValue(const QString& name, ExprValue& out) override {
        // PAGE starts at 1 in each build and PAGE# goes on: with 12 pages before, the third page
        // gives 3 and 15. TOTALPAGES counts this build's pages only. LINE and LINE# are null while
        // no row is current or a filler row prints.
        if (name == QLatin1String("PAGE")) out = ExprValue::Num(pageNo_);
        else if (name == QLatin1String("PAGE#")) out = ExprValue::Num(in_.pagesBefore + pageNo_);
        else if (name == QLatin1String("TOTALPAGES")) out = ExprValue::Num(totalPages_);
        else if (name == QLatin1String("LINE")) out = line_ > 0 ? ExprValue::Num(line_) : ExprValue();
        else if (name == QLatin1String("LINE#")) out = lineOverall_ > 0 ? ExprValue::Num(lineOverall_) : ExprValue();
        else if (name == QLatin1String("DATE")) out = ExprValue::When(in_.now.datePart(), true);
        else if (name == QLatin1String("TIME")) out = ExprValue::Str(QString::fromStdString(FormatTime(in_.now)));
        else return false;
        return true;
    }

    bool aggregateValue(const ExprNode& call, ExprValue& out) override {
        if (call.site < 0 || call.site >= static_cast<int>(sites_.size())) return false;
        const AggregateSite& s = sites_[static_cast<size_t>(call.site)];
        // With nothing counted, COUNT, SUM and AVG give 0 but MIN and MAX give null. AVG divides
        // by the values that were added: 4, null and 8 make 12 / 2 = 6.
        if (s.function == QLatin1String("COUNT")) out = ExprValue::Num(s.count);
        else if (s.function == QLatin1String("SUM")) out = ExprValue::Num(s.sum.value().toDouble());
        else if (s.function == QLatin1String("AVG")) out = ExprValue::Num(s.count ? s.sum.value().toDouble() / s.count : 0);
        else out = s.count ? ExprValue::Num(s.function == QLatin1String("MIN") ? s.min : s.max) : ExprValue();
        return true;
    }

    bool userFunction(const QString& name, const std::vector<ExprValue>& args, ExprValue& out) override {
        QVariantList params;
        for (const ExprValue& a : args) params << a.toVariant();
        const QVariant v = in_.functions ? in_.functions(name, params) : DefaultUserFunction(name, params);
        // An invalid QVariant counts as "function not known", so a handler must return a valid one
        // even for an empty result.
        if (!v.isValid()) return false;
        out = ExprValue::FromVariant(v);
        return true;
    }

    // ---- PictureFieldSource ----
    QByteArray pictureBytes(const ExprNode& n) override {
        int ds = 0, field = -1;
        // Throws because empty bytes already have a meaning: no current row, or no picture in it.
        if (!resolve(n, ds, field)) throw EvalError{QStringLiteral("没有字段 %1.\"%2\"").arg(n.dataSet, n.field)};
        const int row = currentRow(ds);
        return row < 0 ? QByteArray() : data_.bytes(ds, row, field);
    }

private:
    const Band& band(int i) const { return doc_.bands[static_cast<size_t>(i)]; }

    bool resolve(const ExprNode& n, int& ds, int& field) const {
        ds = DataSetIndex(n.dataSet);
        const MemTable* t = ds ? data_.table(ds) : nullptr;
        if (!t) return false;
        // The field index is kept in the expression node and looked up again only when the node
        // meets another table. A miss is kept too, as -1. The fields of a table must therefore not
        // change during a build.
        if (n.cacheKey != t) {
            n.cacheKey = t;
            n.cacheIndex = data_.fieldIndex(ds, n.field);
        }
        field = n.cacheIndex;
        return field >= 0;
    }

    // Gives -1 for a data set without rows and during a filler row, where its fields must print
    // empty.
    int currentRow(int ds) const {
        const size_t i = static_cast<size_t>(ds);
        return blank_[i] ? -1 : row_[i];
    }

    void warn(const QString& w) {
        // Many rows, and the second pass, raise the same text again; it is listed once. The cap
        // also counts the warnings gathered while the bands were analyzed.
        if (warnings_.size() < kMaxWarnings && !seenWarnings_.contains(w)) {
            seenWarnings_.insert(w);
            warnings_ << w;
        }
    }

    // ---- aggregates ----
    void accumulate(int target, bool pageFooterPhase) {
        for (AggregateSite& s : sites_) {
            // Each row is added in two phases. Totals in the body take it before its band is
            // shown. Totals in page footers take it afterwards, because showing the band may first
            // finish the old page: if row 31 moves to page 2, the footer of page 1 must not
            // include it.
            if (s.target != target || s.inPageFooter != pageFooterPhase) continue;
            // Without a value expression the row itself is counted, whatever its fields hold.
            if (!s.value) {
                ++s.count;
                continue;
            }
            // Caught for each aggregate separately: a value that is no number is left out with a
            // warning, and the other totals still get the row.
            try {
                const ExprValue v = Evaluate(*s.value, *this);
                if (v.isNull()) continue;
                bool ok = false;
                const double x = v.toNumber(&ok);
                if (!ok) throw EvalError{QStringLiteral("“%1”不是数字").arg(v.toText())};
                // A count of 0 marks min and max as not yet set, so the count goes up last.
                s.min = s.count ? std::min(s.min, x) : x;
                s.max = s.count ? std::max(s.max, x) : x;
                s.sum.add(x);
                ++s.count;
            } catch (const EvalError& e) {
                warn(QStringLiteral("%1：%2").arg(s.function, e.message));
            }
        }
    }

    // Called once band `container` has printed, so that a group footer's sum starts from zero for
    // the next group.
    void resetAfter(int container) {
        for (AggregateSite& s : sites_)
            if (s.container == container) s.reset();
    }

    // ---- pages ----
    double bottomLimit() const { return doc_.page.height - doc_.page.marginBottom - footerReserve_; }

    void addPage() {
        if (static_cast<int>(pages_.size()) >= kMaxPreparedPages) throw PageLimitReached{};
        pages_.emplace_back();
        pages_.back().page = doc_.page;
        ++pageNo_;
        y_ = doc_.page.marginTop;
        bodyOnPage_ = false;
    }

    void place(BandInstance& inst) {
        auto& items = pages_.back().items;
        const QPointF at(doc_.page.marginLeft, y_);
        // A band is rendered relative to its own corner and moved to its place on the page here.
        // The primitives are moved out, so an instance can be placed only once.
        for (Primitive& p : inst.items) {
            TranslatePrimitive(p, at);
            items.push_back(std::move(p));
        }
        y_ += inst.height;
    }

    BandInstance render(int i, bool blank = false) {
        return RenderBand(bands_[static_cast<size_t>(i)], *this, *this, [this](const QString& w) { warn(w); }, blank);
    }

    // Prints a band at the current place, on a new page when it does not fit.
    // `blank`: a filler row of a detail band.
    void show(int i, bool body = true, bool blank = false) {
        if (!band(i).visible) return;
        BandInstance inst = render(i, blank);
        // The height is known only after rendering. With a limit of 272, a band of 12 mm at 260
        // stays and one of 12.1 moves on. On a page without body content the band is placed even
        // if it is too tall, as a new page would offer no more room.
        if (y_ + inst.height > bottomLimit() + kEps && bodyOnPage_) {
            newPage();
            inst = render(i, blank);  // Page and the reprinted headers changed
        }
        place(inst);
        // Repeated headers pass false, so a page holding only headers still counts as empty.
        // Otherwise a band that is too tall would keep starting new pages.
        if (body) bodyOnPage_ = true;
        // A data band is not reset, so a total inside it runs on from row to row.
        if (!IsDataBand(band(i).type)) resetAfter(i);
    }

    void finishPage(bool last) {
        // The footers are rendered first, because their joint height decides where the first one
        // starts: on a 297 mm sheet with a bottom margin of 10 and 15 mm of footers, that is 272.
        std::vector<std::pair<int, BandInstance>> footers;
        double total = 0;
        for (int f : st_.pageFooters) {
            const Band& b = band(f);
            if (!b.visible || (pageNo_ == 1 && !b.printOnFirstPage) || (last && !b.printOnLastPage)) continue;
            footers.emplace_back(f, render(f));
            total += footers.back().second.height;
        }
        y_ = doc_.page.height - doc_.page.marginBottom - total;
        for (auto& [f, inst] : footers) {
            place(inst);
            resetAfter(f);
        }
    }

    void newPage() {
        // The old page's footers must print before addPage() raises the page number and moves the
        // current place.
        finishPage(false);
        addPage();
        // printOnFirstPage plays no part here; run() checks it for page one.
        for (int h : st_.pageHeaders) show(h, false);
        for (int h : activeHeaders_) show(h, false);
    }

    // ---- data ----
    int rowsOf(const CompiledBand& cb) const {
        if (cb.dataSet > 0) return data_.rowCount(cb.dataSet);
        return cb.band->dataSet.trimmed().isEmpty() ? 1 : 0;  // no data set: printed once; an unknown one: never
    }

    void setRow(int ds, int row) {
        if (ds > 0) row_[static_cast<size_t>(ds)] = row;
    }

    ExprValue groupValue(int g) {
        const CompiledBand& cb = bands_[static_cast<size_t>(st_.groupHeaders[static_cast<size_t>(g)])];
        try {
            if (!cb.condition) throw EvalError{cb.conditionError};
            return Evaluate(*cb.condition, *this);
        } catch (const EvalError& e) {
            // A failed condition counts as a null value, so neighbouring rows where it fails fall
            // into the same group.
            warn(QStringLiteral("%1：%2").arg(cb.band->name, e.message));
            return ExprValue();
        }
    }

    void pushHeader(int h) {
        if (band(h).reprintOnNewPage) activeHeaders_.push_back(h);
    }
    void popHeader(int h) {
        // A header without reprintOnNewPage was never pushed, so the list is touched only when `h`
        // is its last entry.
        if (!activeHeaders_.empty() && activeHeaders_.back() == h) activeHeaders_.pop_back();
    }

    void openGroup(size_t g) {
        const int h = st_.groupHeaders[g];
        // The check for body content avoids leaving an empty page behind.
        if (band(h).startNewPage && bodyOnPage_) newPage();
        show(h);
        // Pushed only after it is shown. If showing it starts a new page, newPage() would
        // otherwise print it as a repeated header and show() would then print it again.
        pushHeader(h);
    }

    void closeGroup(size_t g) {
        // Taken off before the footer is shown, so a footer that moves to a new page does not
        // bring the header of its finished group along.
        popHeader(st_.groupHeaders[g]);
        if (st_.groupFooters[g] >= 0) show(st_.groupFooters[g]);
    }

    void runDetails() {
        for (const DetailSection& d : st_.details) {
            const CompiledBand& cb = bands_[static_cast<size_t>(d.data)];
            const int ds = cb.dataSet;
            std::vector<int> rows;
            const int n = rowsOf(cb);
            // Without both link fields the detail band prints all its rows under each master row.
            const bool linked = ds > 0 && !cb.band->masterField.isEmpty() && !cb.band->detailField.isEmpty();
            QString key;
            int detailField = -1;
            if (linked) {
                const CompiledBand& m = bands_[static_cast<size_t>(st_.master)];
                const int mf = m.dataSet > 0 ? data_.fieldIndex(m.dataSet, cb.band->masterField) : -1;
                key = mf >= 0 ? data_.value(m.dataSet, currentRow(m.dataSet), mf).toText() : QString();
                detailField = data_.fieldIndex(ds, cb.band->detailField);
            }
            // Keys are compared as text. A detail field that does not exist matches no row.
            for (int r = 0; r < n; ++r)
                if (!linked || (detailField >= 0 && data_.value(ds, r, detailField).toText() == key)) rows.push_back(r);
            // With 3 matching rows and minRows 5, two filler rows follow. If both are 0, the
            // header and footer are skipped too.
            const int total = std::max(static_cast<int>(rows.size()), cb.band->minRows);
            if (total == 0) continue;
            const int saved = ds > 0 ? row_[static_cast<size_t>(ds)] : -1;
            if (d.header >= 0) {
                show(d.header);
                pushHeader(d.header);
            }
            for (int k = 0; k < total; ++k) {
                const bool blank = k >= static_cast<int>(rows.size());
                if (ds > 0) {
                    blank_[static_cast<size_t>(ds)] = blank;
                    if (!blank) setRow(ds, rows[static_cast<size_t>(k)]);
                }
                line_ = blank ? 0 : k + 1;
                lineOverall_ = blank ? 0 : ++lineCounts_[static_cast<size_t>(d.data)];
                if (!blank) accumulate(d.data, false);
                show(d.data, true, blank);
                if (!blank) accumulate(d.data, true);
            }
            if (ds > 0) {
                blank_[static_cast<size_t>(ds)] = false;
                // The last printed row stays current for the footer. If no row matched, the row
                // from before is put back.
                setRow(ds, rows.empty() ? saved : rows.back());
            }
            if (d.header >= 0) popHeader(d.header);
            if (d.footer >= 0) show(d.footer);
        }
    }

    void runMaster() {
        if (st_.master < 0) {
            // No master band: the detail sections run once, between the master headers and footers.
            for (int h : st_.masterHeaders) show(h);
            runDetails();
            for (int f : st_.masterFooters) show(f);
            return;
        }
        const CompiledBand& m = bands_[static_cast<size_t>(st_.master)];
        const int rows = rowsOf(m);
        // A master without rows prints nothing at all, neither its headers and footers nor the
        // details.
        if (rows == 0) return;
        for (int h : st_.masterHeaders) {
            show(h);
            pushHeader(h);
        }
        const size_t groups = st_.groupHeaders.size();
        std::vector<QString> last(groups);
        for (int r = 0; r < rows; ++r) {
            setRow(m.dataSet, r);
            std::vector<QString> values(groups);
            // Holds the outermost group whose value differs; `groups` means none does. All groups
            // inside it break as well: from (A, X) to (B, X) it is 0, so both close, inner first,
            // and both open again, outer first.
            size_t changed = groups;
            for (size_t g = 0; g < groups; ++g) {
                values[g] = groupValue(static_cast<int>(g)).toText();
                if (changed == groups && (r == 0 || values[g] != last[g])) changed = g;
            }
            if (r > 0 && changed < groups) {
                setRow(m.dataSet, r - 1);  // a footer shows the group it closes
                for (size_t g = groups; g-- > changed;) closeGroup(g);
                setRow(m.dataSet, r);
            }
            for (size_t g = changed; g < groups; ++g) {
                openGroup(g);
                last[g] = values[g];
            }
            if (m.band->startNewPage && r > 0 && bodyOnPage_) newPage();
            line_ = r + 1;
            lineOverall_ = ++lineCounts_[static_cast<size_t>(st_.master)];
            // Comes after the group change, so the row counts towards the group it opens and not
            // the one just closed.
            accumulate(st_.master, false);
            show(st_.master);
            accumulate(st_.master, true);
            runDetails();
            // runDetails() leaves its own line number behind; the footers that follow need the
            // master's.
            line_ = r + 1;
        }
        for (size_t g = groups; g-- > 0;) closeGroup(g);
        for (int h : st_.masterHeaders) popHeader(h);
        for (int f : st_.masterFooters) show(f);
    }

    void run() {
        pages_.clear();
        pageNo_ = 0;
        activeHeaders_.clear();
        lineCounts_.assign(bands_.size(), 0);
        line_ = lineOverall_ = 0;
        for (AggregateSite& s : sites_) s.reset();
        for (int ds = 1; ds <= kDataSetCount; ++ds) {
            // Starting on the first row lets titles and page headers show fields before any data
            // band has run.
            row_[static_cast<size_t>(ds)] = data_.rowCount(ds) > 0 ? 0 : -1;
            blank_[static_cast<size_t>(ds)] = false;
        }
        try {
            addPage();
            // On page one the titles stand above the page headers.
            for (int t : st_.titles) show(t);
            for (int h : st_.pageHeaders)
                if (band(h).printOnFirstPage) show(h, false);
            runMaster();
            for (int s : st_.summaries) show(s);
            finishPage(true);
        } catch (const PageLimitReached&) {
            // newPage() finishes the old page before addPage() throws, so the pages kept already
            // have their footers.
            warn(QStringLiteral("页数超过 %1 页的上限，后面的内容没有准备").arg(kMaxPreparedPages));
        }
    }

    const BuildInput& in_;
    const ReportDocument& doc_;
    const ReportDataSets& data_;
    std::vector<CompiledBand> bands_;
    BandStructure st_;
    std::vector<AggregateSite> sites_;
    QStringList warnings_;
    QSet<QString> seenWarnings_;
    double footerReserve_ = 0;

    std::vector<PreparedPage> pages_;
    int pageNo_ = 0;
    int totalPages_ = 0;
    // Where the next band starts, in millimetres from the top edge of the sheet.
    double y_ = 0;
    bool bodyOnPage_ = false;
    std::vector<int> activeHeaders_;
    // Indexed by data set number, so slot 0 stays unused; -1 means no row.
    std::array<int, kDataSetCount + 1> row_{};
    std::array<bool, kDataSetCount + 1> blank_{};
    std::vector<int> lineCounts_;
    int line_ = 0, lineOverall_ = 0;
};

}  // namespace

BuildResult BuildReport(const BuildInput& input) {
    // Builder dereferences both pointers at once, so a missing one ends here with no pages and no
    // warning.
    if (!input.document || !input.data) return {};
    Builder b(input);
    return b.build();
}

}  // namespace qv::report
