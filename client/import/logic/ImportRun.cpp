/*
 * Runs an import over the sheet's data rows and reports a result line for each row or unit.
 * Ordinary kinds go row by row through the precision check, the request builder and hooks.post,
 * whose outcome RowOutcome turns into success or failure; the receipt kind gives its rows to
 * hooks.units instead. Lines gather in a batch that is handed over by row count or elapsed time,
 * while failures are also kept aside and logged once the loop is over.
 */
#include "client/import/logic/ImportRun.h"

#include <chrono>
#include <stdexcept>

#include "client/import/logic/ImportCells.h"
#include "client/platform/spreadsheet/SheetReader.h"

namespace qv::import {

RequestBody BuildImportRowRequest(int kind, int rowIndex, const Mapping& mapping, const QStringList& columns,
                                  const sheet::Row& row) {
    Json fields = Json::array(), values = Json::array();
    for (const MappingRow& m : mapping) {
        if (m.column.isEmpty()) continue;
        const qsizetype col = columns.indexOf(m.column);
        QString text;
        // A column not found or beyond the row's end still sends an empty text, so inputfld and
        // inputdata keep equal lengths and match by position.
        if (col >= 0 && col < static_cast<qsizetype>(row.size()))
            text = QString::fromStdString(sheet::CellText(row[static_cast<size_t>(col)])).trimmed();
        fields.push_back(m.caption.toStdString());
        values.push_back(text.toStdString());
    }
    RequestBody body = RequestBody::Envelope();
    body.add("inflag", kind);
    body.add("fldcnt", static_cast<int>(fields.size()));
    body.add("rowindex", rowIndex);
    body.json()["inputfld"] = std::move(fields);
    body.json()["inputdata"] = std::move(values);
    return body;
}

QString ResultLine(bool failed, int rowNo, const QString& message) {
    return (failed ? QStringLiteral("导入失败！行(") : QStringLiteral("导入成功！行(")) + QString::number(rowNo) +
           QStringLiteral(")") + (failed ? message : QString());
}

PostOutcome PostImportRow(HttpClient& http, const std::string& url, const RequestBody& body) {
    const HttpResponse r = http.post(url, body.text());
    PostOutcome out;
    out.delivered = r.ok;
    out.body = r.body;
    if (!r.ok) out.error = QStringLiteral("连接服务器失败：") + QString::fromStdString(r.error);
    return out;
}

namespace {

// The row's message: "" imported, else why not ("" too for a reply nobody can read).
std::pair<bool, QString> RowOutcome(const PostOutcome& out) {
    // Success needs a readable reply whose msg is present and empty. A reply without a msg counts
    // as a failure with no reason given.
    if (!out.delivered) return {true, out.error};
    const auto result = FindResultObject(out.body);
    if (!result) return {true, QString()};
    const auto msg = ResultText(*result, "msg");
    if (!msg) return {true, QString()};
    return {!msg->isEmpty(), *msg};
}

}  // namespace

std::function<void(const RunBatch&)> EachLine(std::function<void(bool failed, const QString& line)> line) {
    return [line = std::move(line)](const RunBatch& batch) {
        for (const auto& [failed, text] : batch.lines) line(failed, text);
    };
}

void RunDataImport(int kind, const sheet::Sheet& sheet, const Mapping& mapping, const RunHooks& hooks) {
    const QStringList columns = [&] {
        QStringList c;
        for (const auto& n : sheet::HeadingNames(sheet)) c << QString::fromStdString(n);
        return c;
    }();
    const int rows = sheet.rows.empty() ? 0 : static_cast<int>(sheet.rows.size()) - 1;
    QStringList failures;
    RunBatch batch;
    auto lastBatch = std::chrono::steady_clock::now();
    // Empties the batch and restarts the clock before calling the hook, so the hook gets a
    // finished batch of its own.
    auto handOver = [&] {
        if (batch.lines.empty() && batch.rows == 0) return;
        RunBatch out = std::move(batch);
        batch = RunBatch{};
        lastBatch = std::chrono::steady_clock::now();
        hooks.addBatch(out);
    };
    auto add = [&](bool failed, const QString& line) {
        if (failed) failures << line;
        batch.lines.emplace_back(failed, line);
    };
    hooks.progress(0, rows);
    // Declared outside the try so that the catch can name the row reached. It runs one ahead of r
    // because the spreadsheet counts the heading as row 1.
    int n = 2;
    try {
        const bool units = kind == kReceiptsKind;
        if (!RunAvailable(kind) || (units && !hooks.units)) throw std::runtime_error("这一类别的导入尚未提供");
        // For receipts, rowNo is the number the unit step gives, not the sheet row n.
        const UnitResult result = [&](bool failed, int rowNo, const QString& message) {
            add(failed, ResultLine(failed, rowNo, message));
        };
        for (int r = 1; r <= rows; ++r, ++n) {
            const auto& row = sheet.rows[static_cast<size_t>(r)];
            if (units) {
                hooks.units->Row(row, result);
            } else if (const QString refusal = ImpreciseNumberRefusal(mapping, columns, row, n); !refusal.isEmpty()) {
                // A refused row is not posted, but it still counts as done and the run goes on.
                add(true, ResultLine(true, n, refusal));
            } else {
                const RequestBody body = BuildImportRowRequest(kind, n, mapping, columns, row);
                const auto [failed, message] = RowOutcome(hooks.post(body));
                add(failed, ResultLine(failed, n, message));
            }
            ++batch.rows;
            // The time is tested only after a row is finished, so one slow request can stretch a
            // batch beyond batchInterval.
            if (batch.rows >= hooks.batchRows || std::chrono::steady_clock::now() - lastBatch >= hooks.batchInterval)
                handOver();
        }
        if (units) hooks.units->End(result);
    } catch (const std::exception& e) {
        add(true, QStringLiteral("导入中止于行(") + QString::number(n) + QStringLiteral(")") + QString::fromUtf8(e.what()));
    }
    // Hands over the rows since the last batch and the abort line, if there is one, before the bar
    // is hidden.
    handOver();
    for (const QString& line : failures) hooks.logFailure(line);
    hooks.progress(2, 0);
}

}  // namespace qv::import
