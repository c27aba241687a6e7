#pragma once
// The import run of owners and charge items: one "AA_InputData/" request per
// sheet row, the result line of each row and the error log of the failures
// afterwards. No widgets: the wizard hands in its sheet, its mapping and the
// callbacks that reach its controls.
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/core/requests/Requests.h"
#include "client/import/logic/ImportKinds.h"
#include "client/platform/spreadsheet/SheetData.h"

namespace qv::import {

// The request of one sheet row (row 0 of the sheet is its heading; rowIndex
// counts from 2 for sheet row 1). Only mapped rows are sent, in mapping order.
RequestBody BuildImportRowRequest(int kind, int rowIndex, const Mapping& mapping, const QStringList& columns,
                                  const sheet::Row& row);

// "导入成功！行(n)" or "导入失败！行(n)" + message.
QString ResultLine(bool failed, int rowNo, const QString& message);

struct PostOutcome {
    bool delivered = false;          // a reply arrived
    std::string body;                // its text
    QString error;                   // when not delivered: why
};

// The row's request posted to url with http: the reply, or why none came.
PostOutcome PostImportRow(HttpClient& http, const std::string& url, const RequestBody& body);

// One result line: failed or not, the row number it names, the message.
using UnitResult = std::function<void(bool failed, int rowNo, const QString& message)>;

// A kind whose units take several rows (receipts): the run frame hands it
// every sheet row in order and then the end of the sheet; it gives the result
// lines itself. It fails a unit for its own errors and goes on.
class UnitStep {
public:
    virtual ~UnitStep() = default;
    virtual void Row(const sheet::Row& row, const UnitResult& result) = 0;
    virtual void End(const UnitResult& result) = 0;
};

// What the run hands the window at once: the result lines since the last batch, in
// list order, and the number of sheet rows done meanwhile (the progress bar's steps).
struct RunBatch {
    std::vector<std::pair<bool, QString>> lines;  // failed, line
    int rows = 0;
};

struct RunHooks {
    // The row's request to the server (job thread).
    std::function<PostOutcome(const RequestBody&)> post;
    // 0 with the number of rows (shows the bar), 2 back to 0 and hidden.
    std::function<void(int step, int count)> progress;
    // The lines (into the success or the failure list) and the rows done since the last
    // batch: after batchRows rows or once batchInterval has passed since the last one, and at
    // the end. A window that waited for every row would wait behind each of its frames.
    std::function<void(const RunBatch& batch)> addBatch;
    int batchRows = 500;
    std::chrono::milliseconds batchInterval{200};
    // The day's error log line of one failure ("C_10000").
    std::function<void(const QString& line)> logFailure;
    // The receipt kind's step; without it that kind's run ends at once.
    UnitStep* units = nullptr;
};

// An addBatch that hands each line of a batch to `line`, for callers without a window.
std::function<void(const RunBatch&)> EachLine(std::function<void(bool failed, const QString& line)> line);

// The run frame over the sheet's data rows (a row request each, or the rows
// handed to hooks.units for the receipt kind). An error outside a row's request
// ends the run with the line "导入中止于行(n)" + the error's text; the failure
// lines so far (that one included) are logged in list order either way.
void RunDataImport(int kind, const sheet::Sheet& sheet, const Mapping& mapping, const RunHooks& hooks);

}  // namespace qv::import
