/*
 * Holds the current template and the pages prepared from it. Loading, saving and setTitle() work
 * on the template; prepare() hands it with the data sets to BuildReport() and adds the result to
 * the prepared pages.
 */
#include "client/platform/report/ReportEngine.h"

#include "client/platform/report/ReportBuilder.h"

namespace qv::report {

ReportEngine::ReportEngine() : functions_(DefaultUserFunction) {}

// The bound data sets and the function handler stay as they are.
void ReportEngine::clear() {
    doc_ = ReportDocument();
    fileName_.clear();
    prepared_.clear();
    warnings_.clear();
    lastError_.clear();
}

ReportStatus ReportEngine::loadFromFile(const QString& path, const QString& printFolder) {
    ReportStatus s = ReadTemplateFile(path, printFolder, doc_);
    // The name changes only on success, so after a failed load it still names the earlier file.
    if (s) fileName_ = path;
    return s;
}

ReportStatus ReportEngine::loadFromBytes(const QByteArray& bytes, const QString& printFolder) {
    ReportStatus s = ReadTemplate(bytes, printFolder, doc_);
    if (s) fileName_.clear();
    return s;
}

ReportStatus ReportEngine::saveToFile(const QString& path) {
    ReportStatus s = WriteTemplateFile(doc_, path);
    if (s) fileName_ = path;
    return s;
}

bool ReportEngine::setTitle(const QString& text) {
    ReportObject* title = doc_.findObject(QStringLiteral("Title"));
    if (!title || (title->kind != ObjectKind::Text && title->kind != ObjectKind::RichText)) return false;
    title->text = text;
    // The title is plain text from the caller, so anything in it that looks like an expression
    // must print as it stands.
    title->allowExpressions = false;
    title->visible = true;
    return true;
}

bool ReportEngine::prepare(PrepareMode mode) {
    lastError_.clear();
    if (mode == PrepareMode::New) {
        prepared_.clear();
        warnings_.clear();
    }
    if (doc_.isEmpty()) {
        lastError_ = QStringLiteral("报表没有模板内容");
        return false;
    }
    BuildInput in;
    in.document = &doc_;
    in.data = &data_;
    in.functions = functions_;
    // Read after the clearing above, so a new report counts from 0 and an added one continues the
    // page numbers.
    in.pagesBefore = prepared_.pageCount();
    in.now = DateTime::now();
    BuildResult r = BuildReport(in);
    for (PreparedPage& p : r.pages) prepared_.pages.push_back(std::move(p));
    warnings_ << r.warnings;
    // Warnings do not make it fail; they are gathered in `warnings_`.
    return true;
}

}  // namespace qv::report
