#pragma once
// How the flat list of bands the designer shows nests when the report runs,
// and the aggregate calls (SUM, COUNT …) found in the band texts.
//
// Order rules: the first MasterData band is the master; GroupHeaders nest in
// the order they appear (the first is the outermost); GroupFooters close them
// innermost first (the first GroupFooter belongs to the last GroupHeader); a
// DetailHeader belongs to the DetailData after it, a DetailFooter to the
// DetailData before it.
#include <QStringList>
#include <vector>

#include "client/platform/report/BandRender.h"
#include "common/money/Decimal.h"

namespace qv::report {

struct DetailSection {
    int header = -1, data = -1, footer = -1;  // band indices
};

struct BandStructure {
    std::vector<int> titles, pageHeaders, pageFooters, summaries, masterHeaders, masterFooters;
    int master = -1;
    std::vector<int> groupHeaders;
    std::vector<int> groupFooters;  // per group header, -1 when it has none
    std::vector<DetailSection> details;
};

BandStructure AnalyzeBands(const std::vector<CompiledBand>& bands, QStringList& warnings);

// One SUM/COUNT/AVG/MIN/MAX call: it adds up the rows its target data band
// prints, and starts again after the band that holds it has been printed.
struct AggregateSite {
    QString function;           // upper-cased
    int container = -1;         // band holding the call
    int target = -1;            // data band it counts
    const ExprNode* value = nullptr;  // the expression summed (null for COUNT)
    bool inPageFooter = false;  // counts only rows that are placed, page by page
    AmountSum sum;              // exact: amounts that cancel print 0, not binary noise
    int count = 0;
    double min = 0, max = 0;
    void reset() {
        sum = {};
        count = 0;
        min = max = 0;
    }
};

// Finds the calls, gives each its site number (ExprNode::site) and its target.
// A call whose target cannot be found keeps site -1: its object prints nothing.
std::vector<AggregateSite> CollectAggregates(std::vector<CompiledBand>& bands, const BandStructure& st,
                                             QStringList& warnings);

// True when any text, condition or expression reads TotalPages.
bool UsesTotalPages(const std::vector<CompiledBand>& bands);

}  // namespace qv::report
