#pragma once
// The report object: a template, the five data sets over in-memory tables,
// the user functions and the prepared pages every output draws.
//
//   ReportEngine report;
//   report.bindTable(1, &dm.FDM_Print1);            // "frxDBDataset1" … 5
//   ReportStatus s = report.loadFromFile(gExeDir + "/Print/" + printFile, gExeDir + "/Print");
//   report.setTitle(companyName + mydefineName);     // the text object "Title", when there is one
//   report.prepare();                                // anew; prepare(PrepareMode::Append) adds a bill
//   ExportPdf(report.prepared(), path);              // or the preview window, or printing
//
// A prepare reads the tables and keeps nothing of them: refill the tables and
// append the next bill. The engine needs a QGuiApplication (fonts); a prepare
// may run on a job's thread while nothing else uses the same engine.
#include <QString>

#include "client/platform/report/PreparedReport.h"
#include "client/platform/report/ReportData.h"
#include "client/platform/report/ReportFunctions.h"
#include "client/platform/report/TemplateIO.h"

namespace qv::report {

enum class PrepareMode { New, Append };

class ReportEngine {
public:
    ReportEngine();

    // Back to no template and no pages (before loading a style's template,
    // so that a missing file does not leave the previous one in place).
    void clear();

    // Loading keeps the current template when it fails; the status says why.
    ReportStatus loadFromFile(const QString& path, const QString& printFolder);
    ReportStatus loadFromBytes(const QByteArray& bytes, const QString& printFolder);
    ReportStatus saveToFile(const QString& path);
    const QString& fileName() const { return fileName_; }  // the file last loaded or saved

    ReportDocument& document() { return doc_; }
    const ReportDocument& document() const { return doc_; }
    void setDocument(ReportDocument doc) { doc_ = std::move(doc); }
    ReportObject* findObject(const QString& name) { return doc_.findObject(name); }

    // Sets the text of the object "Title", printed as it is (no expressions),
    // and makes it visible. False when the template has no such object.
    bool setTitle(const QString& text);

    // index 1 to 5; nullptr unbinds (no rows).
    void bindTable(int index, const MemTable* table) { data_.bind(index, table); }
    const ReportDataSets& dataSets() const { return data_; }

    // Replaces the handler of AmtToCN, NumToCN and AmtToNum (the data module's).
    void setUserFunctionHandler(UserFunctionHandler h) { functions_ = std::move(h); }

    // New: earlier pages are discarded. Append: this run's pages follow them.
    // False, with a reason, when there is no template; warnings list objects
    // that printed nothing and why.
    bool prepare(PrepareMode mode = PrepareMode::New);
    const QStringList& warnings() const { return warnings_; }
    const QString& lastError() const { return lastError_; }

    PreparedReport& prepared() { return prepared_; }
    const PreparedReport& prepared() const { return prepared_; }
    void clearPrepared() { prepared_.clear(); }

private:
    ReportDocument doc_;
    QString fileName_;
    ReportDataSets data_;
    UserFunctionHandler functions_;
    PreparedReport prepared_;
    QStringList warnings_;
    QString lastError_;
};

}  // namespace qv::report
