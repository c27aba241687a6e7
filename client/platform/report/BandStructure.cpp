/*
 * Sorts the compiled bands into a nested layout and ties the aggregate calls in their expressions
 * to data bands. AnalyzeBands has to run first, because CollectAggregates falls back on its detail
 * sections and master when a call names no band. Bands are passed around as indices, and the
 * collected sites point into the expression trees, so the bands must outlive the sites. Layout
 * mistakes end up as warnings and the remaining bands are still used.
 */
#include "client/platform/report/BandStructure.h"

namespace qv::report {

namespace {

// Every expression tree of a band, with a function to call on each.
template <class Fn>
void ForEachTree(CompiledBand& cb, Fn fn) {
    // A header condition can hold calls too, so it is walked along with the objects. Literal text
    // parts have no tree and are skipped.
    if (cb.condition) fn(*cb.condition);
    for (CompiledObject& co : cb.objects) {
        if (co.expr) fn(*co.expr);
        for (TextPart& p : co.text.parts)
            if (p.expr) fn(*p.expr);
    }
}

// The data band a call in `container` counts by default.
int DefaultTarget(const std::vector<CompiledBand>& bands, const BandStructure& st, int container) {
    // A call in a detail section's header or footer counts that section's own data rows, not the
    // master's.
    for (const DetailSection& d : st.details)
        if (d.footer == container || d.header == container || d.data == container) return d.data;
    (void)bands;
    // Still -1 when the report has no master band; the caller then drops the call.
    return st.master;
}

// Only data bands qualify, so naming a header or footer gives -1 just like an unknown name.
int BandByName(const std::vector<CompiledBand>& bands, const QString& name) {
    for (const CompiledBand& b : bands)
        if (b.band->name.compare(name, Qt::CaseInsensitive) == 0 && IsDataBand(b.band->type)) return b.index;
    return -1;
}

// Picks the band from the first field in the expression whose data set a data band prints; fields
// of other data sets are passed over.
int BandOfDataSet(const std::vector<CompiledBand>& bands, const ExprNode& expr) {
    int found = -1;
    VisitNodes(expr, [&](const ExprNode& n) {
        // Returning from the callback does not end the walk, so this test keeps a later field from
        // replacing the first match.
        if (found >= 0 || n.kind != ExprNode::Kind::Field) return;
        const int ds = DataSetIndex(n.dataSet);
        // Data set 0 means none, so ds > 0 keeps a field from matching a one-row band that has no
        // data set.
        for (const CompiledBand& b : bands)
            if (IsDataBand(b.band->type) && b.dataSet == ds && ds > 0) {
                found = b.index;
                return;
            }
    });
    return found;
}

// A band named by an argument: a bare name or a quoted text.
bool BandArgument(const ExprNode& n, QString& name) {
    // A bare band name parses as a variable, so its name is taken here without ever being
    // evaluated.
    if (n.kind == ExprNode::Kind::Variable) {
        name = n.name;
        return true;
    }
    if (n.kind == ExprNode::Kind::Literal && n.value.type == ExprValue::Type::Text) {
        name = n.value.text;
        return true;
    }
    // Numbers and computed expressions cannot name a band; the call is then left without a site.
    return false;
}

}  // namespace

// Works in one pass, so the order of the bands decides the pairing. Each band's index must equal
// its position in the vector, since the warnings below look names up by index.
BandStructure AnalyzeBands(const std::vector<CompiledBand>& bands, QStringList& warnings) {
    BandStructure st;
    // Footers wait here because their pairing depends on the total number of group headers, known
    // only after the loop.
    std::vector<int> footers;
    int pendingHeader = -1;
    for (const CompiledBand& cb : bands) {
        const int i = cb.index;
        switch (cb.band->type) {
        case BandType::ReportTitle: st.titles.push_back(i); break;
        case BandType::PageHeader: st.pageHeaders.push_back(i); break;
        case BandType::PageFooter: st.pageFooters.push_back(i); break;
        case BandType::ReportSummary: st.summaries.push_back(i); break;
        case BandType::MasterHeader: st.masterHeaders.push_back(i); break;
        case BandType::MasterFooter: st.masterFooters.push_back(i); break;
        case BandType::GroupHeader: st.groupHeaders.push_back(i); break;
        case BandType::GroupFooter: footers.push_back(i); break;
        case BandType::MasterData:
            if (st.master < 0) st.master = i;
            else warnings << QStringLiteral("数据带 %1：只使用第一个主数据带").arg(cb.band->name);
            break;
        case BandType::DetailHeader: pendingHeader = i; break;
        case BandType::DetailData:
            // The section takes the waiting header, or -1 if there is none; clearing it afterwards
            // stops the next detail band from sharing it.
            st.details.push_back({pendingHeader, i, -1});
            pendingHeader = -1;
            break;
        case BandType::DetailFooter:
            // Only the latest section can take a footer, and only one; a second footer gets the
            // warning too.
            if (!st.details.empty() && st.details.back().footer < 0) st.details.back().footer = i;
            else warnings << QStringLiteral("数据带 %1：前面没有明细数据带").arg(cb.band->name);
            break;
        }
    }
    if (pendingHeader >= 0) warnings << QStringLiteral("数据带 %1：后面没有明细数据带").arg(bands[static_cast<size_t>(pendingHeader)].band->name);
    const size_t groups = st.groupHeaders.size();
    st.groupFooters.assign(groups, -1);
    for (size_t k = 0; k < footers.size(); ++k) {
        // With three headers and two footers, footer 0 goes to header 2, footer 1 to header 1, and
        // header 0 keeps -1.
        if (k < groups) st.groupFooters[groups - 1 - k] = footers[k];
        else warnings << QStringLiteral("数据带 %1：没有对应的分组头").arg(bands[static_cast<size_t>(footers[k])].band->name);
    }
    return st;
}

std::vector<AggregateSite> CollectAggregates(std::vector<CompiledBand>& bands, const BandStructure& st,
                                             QStringList& warnings) {
    std::vector<AggregateSite> sites;
    for (CompiledBand& cb : bands) {
        ForEachTree(cb, [&](ExprNode& tree) {
            VisitNodesMutable(tree, [&](ExprNode& n) {
                if (n.kind != ExprNode::Kind::Call || !IsAggregateName(n.name)) return;
                AggregateSite s;
                s.function = n.name;
                s.container = cb.index;
                s.inPageFooter = cb.band->type == BandType::PageFooter;
                const bool isCount = n.name == QLatin1String("COUNT");
                // COUNT takes the band as its first argument; the other functions take a value
                // first and the band second.
                const size_t bandArg = isCount ? 0 : 1;
                if (!isCount) {
                    if (n.args.empty() || n.args.size() > 2) return;
                    s.value = n.args[0].get();
                }
                if (n.args.size() > bandArg) {
                    QString name;
                    if (!BandArgument(*n.args[bandArg], name)) return;
                    s.target = BandByName(bands, name);
                    if (s.target < 0) {
                        warnings << QStringLiteral("%1：没有数据带 %2").arg(n.name, name);
                        return;
                    }
                } else {
                    // Without a named band, the fields of the value decide, then the section
                    // holding the call, then the master.
                    s.target = s.value ? BandOfDataSet(bands, *s.value) : -1;
                    if (s.target < 0) s.target = DefaultTarget(bands, st, cb.index);
                    if (s.target < 0) return;
                }
                // The site number is the position in the returned vector, so it is set only once
                // the call is sure to be added, and the vector must keep its order.
                n.site = static_cast<int>(sites.size());
                sites.push_back(s);
            });
        });
    }
    return sites;
}

bool UsesTotalPages(const std::vector<CompiledBand>& bands) {
    bool uses = false;
    for (const CompiledBand& cb : bands) {
        // ForEachTree needs a mutable band, so the same three places are walked by hand here. A
        // new place for expressions in a band has to be added to both.
        auto check = [&](const ExprNode& tree) {
            VisitNodes(tree, [&](const ExprNode& n) {
                if (n.kind == ExprNode::Kind::Variable && n.name == QLatin1String("TOTALPAGES")) uses = true;
            });
        };
        if (cb.condition) check(*cb.condition);
        for (const CompiledObject& co : cb.objects) {
            if (co.expr) check(*co.expr);
            for (const TextPart& p : co.text.parts)
                if (p.expr) check(*p.expr);
        }
    }
    return uses;
}

}  // namespace qv::report
