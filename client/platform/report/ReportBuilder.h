#pragma once
// Prepares pages from a template and its data sets: the report title, page
// headers and footers, the master rows with their groups and detail rows,
// the summary, page breaks, SUM/COUNT over bands and, when a text asks for
// the total page count, a first pass that only counts the pages.
#include <QStringList>
#include <vector>

#include "client/platform/report/PreparedReport.h"
#include "client/platform/report/ReportData.h"
#include "client/platform/report/ReportFunctions.h"
#include "common/DateTime.h"

namespace qv::report {

inline constexpr int kMaxPreparedPages = 20000;  // one prepare stops here (a runaway data set)

struct BuildResult {
    std::vector<PreparedPage> pages;
    QStringList warnings;  // objects that printed nothing and why; capped
    int passes = 1;
};

struct BuildInput {
    const ReportDocument* document = nullptr;
    const ReportDataSets* data = nullptr;
    UserFunctionHandler functions;  // empty: DefaultUserFunction
    int pagesBefore = 0;            // pages already prepared (Page# goes on from them)
    DateTime now;                   // Date and Time, the same in both passes
};

BuildResult BuildReport(const BuildInput& input);

}  // namespace qv::report
