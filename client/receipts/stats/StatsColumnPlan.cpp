/*
 * Turns the rows of a column layout into plans for the grid's columns. Both plan functions collect
 * the shown rows through Rows, then mark columns by field name, and choose the label column last
 * because that depends on the ownSummary set by Rows. A table that is not open gives an empty
 * plan.
 */
#include "client/receipts/stats/StatsColumnPlan.h"

#include "common/MemTable.h"
#include "common/TextForms.h"

namespace qv {

namespace {

// A layout flag as the column builder reads it: true, "True", a non-zero number.
bool Flag(const MemTable& t, int row, const char* name, bool absent = false) {
    // The default covers only a missing field. A null value is false even for m_showflag, so that
    // row is left out, and so is text that neither parser accepts.
    const int f = t.fieldIndex(name);
    if (f < 0) return absent;
    if (IsNull(t.valueAt(row, f))) return false;
    const std::string s = t.textAt(row, f);
    if (auto b = ParseBool(s)) return *b;
    return ParseInt(s).value_or(0) != 0;
}

QString Text(const MemTable& t, int row, const char* name) {
    const int f = t.fieldIndex(name);
    return f < 0 ? QString() : QString::fromStdString(t.textAt(row, f));
}

std::vector<StatsColumnPlan> Rows(const MemTable& rows, bool keepGroupSummaries) {
    std::vector<StatsColumnPlan> out;
    if (!rows.isOpen()) return out;
    for (int r = 0; r < rows.recordCount(); ++r) {
        if (!Flag(rows, r, "m_showflag", true)) continue;
        StatsColumnPlan p;
        p.field = Text(rows, r, "s_truecolname");
        p.groupSummaries = keepGroupSummaries;
        // A row with only d_groupfooter set has its own summary when group summaries are kept, but
        // none when they are dropped, which leaves it free to carry a label.
        p.ownSummary = Flag(rows, r, "d_footer") || (keepGroupSummaries && Flag(rows, r, "d_groupfooter"));
        out.push_back(p);
    }
    return out;
}

bool SameField(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

std::vector<StatsColumnPlan> DetailColumnPlan(const MemTable& rows, const QString& groupField) {
    std::vector<StatsColumnPlan> out = Rows(rows, true);
    for (StatsColumnPlan& p : out)
        if (!groupField.isEmpty() && SameField(p.field, groupField)) p.groupColumn = true;
    if (!out.empty() && !out.front().ownSummary) out.front().label = StatsLabel::SubtotalAndTotal;
    return out;
}

std::vector<StatsColumnPlan> TotalColumnPlan(const MemTable& rows, bool byMonth) {
    std::vector<StatsColumnPlan> out = Rows(rows, byMonth);
    const QString month = QStringLiteral("by_date");
    for (StatsColumnPlan& p : out) {
        if (!SameField(p.field, month)) continue;
        if (byMonth) p.groupColumn = true;
        else p.hidden = true;
    }
    if (byMonth) {
        // A hidden column cannot show a label, so without the month split the second column takes
        // it; a plan of one column gets none.
        if (!out.empty() && !out.front().ownSummary) out.front().label = StatsLabel::SubtotalAndTotal;
    } else if (out.size() > 1 && !out[1].ownSummary) {
        out[1].label = StatsLabel::TotalOnly;
    }
    return out;
}

}  // namespace qv
