#pragma once
// The papers a template may name, with their Chinese names. A sheet is named by its size in
// either orientation; one of no listed size is "自定义" (Qt's own page names are English).
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <vector>

#include "client/platform/report/ReportModel.h"

namespace qv::report {

struct Paper {
    QString name;
    double width, height;  // mm, portrait
};

// The listed papers, without the custom one.
const std::vector<Paper>& KnownPapers();
// "自定义".
QString CustomPaperName();
// The listed paper of this size (either way round, within 0.05 mm), else CustomPaperName().
QString PaperNameOf(double width, double height);
// The page's sheet for Qt's paint devices, named as above.
QPageLayout PageLayoutOf(const PageSettings& page, QPageSize::SizeMatchPolicy match);

}  // namespace qv::report
