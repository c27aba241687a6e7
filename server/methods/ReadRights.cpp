/*
 * Decides what an operator may read by matching his rights against the tables of
 * common/protocol/ReadRights.h: by table, by column and, for the record log, by the exact shape of
 * the condition. OperatorReadGate wraps the table and column checks in callbacks that travel with
 * a request, while ReadOpeningOf adds what one read method may answer beyond them. Apart from
 * RecordLogKind, which folds case itself, the functions expect table names in lower case.
 */
#include "server/methods/ReadRights.h"

#include <algorithm>
#include <optional>

#include "common/TextForms.h"
#include "common/protocol/ReadRights.h"
#include "server/methods/AreaRule.h"
#include "server/methods/FragmentChecks.h"
#include "server/sql/SqlValue.h"

namespace qv::server {

namespace {

// One held right is enough; an empty list opens nothing.
bool HoldsAny(const OperatorInfo& op, const std::vector<std::string>& rights) {
    for (const auto& code : rights)
        if (op.hasRight(code)) return true;
    return false;
}

// A cursor over the record log's condition: blanks, words, whole numbers. It only moves forward
// and looks at each character once, whatever the length of the text.
class ShapeReader {
public:
    explicit ShapeReader(std::string_view text) : text_(text) {}
    // At least one blank when `required`.
    bool blanks(bool required) {
        const size_t start = pos_;
        while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
        return !required || pos_ > start;
    }
    bool word(std::string_view w) {
        // pos_ never passes the end of the text, so the subtraction cannot wrap.
        if (text_.size() - pos_ < w.size() || !EqualsIgnoreCase(text_.substr(pos_, w.size()), w)) return false;
        pos_ += w.size();
        // The word must end here, so "billid" does not match the start of "billid2". pos_ has
        // moved even when this fails; a caller that wants another try has to restore it.
        return pos_ == text_.size() || !IsWordChar(text_[pos_]);
    }
    // "name" or "alias.name".
    bool column(std::string_view name) {
        const size_t start = pos_;
        if (word(name)) return true;
        // In "billid2.billid" the first try consumes six characters before it fails, so the alias
        // is read again from the start.
        pos_ = start;
        while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
        if (pos_ == start || pos_ >= text_.size() || text_[pos_] != '.') return false;
        ++pos_;
        return word(name);
    }
    bool equals() {
        blanks(false);
        if (pos_ >= text_.size() || text_[pos_] != '=') return false;
        ++pos_;
        blanks(false);
        return true;
    }
    // 1 to `maxDigits` digits.
    std::optional<int64_t> number(size_t maxDigits) {
        // A digit beyond `maxDigits` is still a word character and fails the check below, so a
        // longer number is refused, not cut. The limits in use, 18 and 9 digits, keep the value
        // within int64_t and int.
        const size_t start = pos_;
        int64_t v = 0;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9' && pos_ - start < maxDigits)
            v = v * 10 + (text_[pos_++] - '0');
        if (pos_ == start || (pos_ < text_.size() && IsWordChar(text_[pos_]))) return std::nullopt;
        return v;
    }
    bool atEnd() const { return pos_ == text_.size(); }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    static bool IsWordChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }
    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

// The key spells out the facts the callbacks decide on: rights for windows 0 and 2, column entry 1
// and own area 7 give "windows:0,2,columns:1,area:7". Whatever else a callback comes to take from
// the operator belongs in the key too.
std::shared_ptr<const sql::ReadGate> OperatorReadGate(const OperatorInfo& op) {
    auto gate = std::make_shared<sql::ReadGate>();
    // Built on the first call and shared by later gates. It is set before the administrator's
    // early return, so his gate carries the secret columns as well.
    static const auto secrets = SecretColumns(Catalog::Account());
    gate->secretColumns = secrets;
    if (op.admin) {
        gate->key = "admin";
        return gate;
    }
    // The decision depends only on the windows whose reads the operator's rights open.
    gate->key = "windows:";
    const auto& windows = rights::WindowReadsTable();
    for (size_t i = 0; i < windows.size(); ++i)
        if (HoldsAny(op, windows[i].rights)) gate->key += std::to_string(i) + ",";
    // The operator is captured by value because the gate may outlive the reference passed in. An
    // empty string means the table is open.
    gate->refusal = [op](const std::string& table) {
        Status s = TableRefusal(op, table);
        return s ? std::string() : s.message();
    };
    // And on the columns the operator's rights open.
    gate->key += "columns:";
    const auto& columns = rights::ColumnReadsTable();
    for (size_t i = 0; i < columns.size(); ++i)
        if (HoldsAny(op, columns[i].rights)) gate->key += std::to_string(i) + ",";
    // One closed entry that lists the column refuses it, even if another entry with the same
    // column is open.
    gate->columnRefusal = [op](const std::string& table, const std::string& column) -> std::string {
        for (const rights::ColumnReads& c : rights::ColumnReadsTable())
            if (c.table == table && !HoldsAny(op, c.rights) &&
                std::find(c.columns.begin(), c.columns.end(), column) != c.columns.end())
                return rights::ReadRefusalText(c.rights);
        return {};
    };
    if (op.limitedToOwnArea()) {
        // A condition's sub-query sees only the rows of the operator's own area (AreaTerm).
        gate->key += "area:" + std::to_string(op.departmentId);
        // The returned terms are dropped here; the calls only collect in sourceReads the tables
        // those terms read.
        for (const std::string& table : SubqueryTables())
            AreaTerm(op, TableUse{Catalog::Account().find(table), ""}, &gate->sourceReads);
        // Yields the filtered SELECT for a sub-query's table, or an empty string when the table is
        // not one of SubqueryTables or has no area term. The local `reads` is discarded, as
        // sourceReads was filled above.
        gate->subquerySource = [op](const std::string& table) -> std::string {
            const TableDef* def = SubqueryTables().count(table) ? Catalog::Account().find(table) : nullptr;
            if (!def) return {};
            std::set<std::string> reads;
            const std::string term = AreaTerm(op, TableUse{def, ""}, &reads);
            return term.empty() ? std::string() : "SELECT * FROM " + sql::SqlIdent(table) + " WHERE " + term;
        };
    }
    return gate;
}

Status TableRefusal(const OperatorInfo& op, const std::string& table) {
    if (op.admin || rights::IsOpenReadTable(table)) return Status::Ok();
    // Any one window that reads the table suffices; a refusal names the rights of the first window
    // only.
    const auto windows = rights::WindowsReading(table);
    for (const rights::WindowReads* w : windows)
        if (HoldsAny(op, w->rights)) return Status::Ok();
    // A table no window with a right reads is for administrators only.
    return Status::Error(
        rights::ReadRefusalText(windows.empty() ? std::vector<std::string>{} : windows.front()->rights));
}

// The whole text has to match, in this order. "a.billid = 12 and a.logflag=3" gives 3; with " or
// 1=1" appended the reader is not at the end after the 3, and the read falls back to the ordinary
// rights.
std::optional<int> RecordLogKind(std::string_view table, std::string_view condition) {
    if (ToLowerAscii(table) != "v_xt_log") return std::nullopt;
    ShapeReader r(condition);
    r.blanks(false);
    if (!r.column("billid") || !r.equals() || !r.number(18) || !r.blanks(true) || !r.word("and") || !r.blanks(true) ||
        !r.column("logflag") || !r.equals())
        return std::nullopt;
    const std::optional<int64_t> kind = r.number(9);
    r.blanks(false);
    if (!kind || !r.atEnd()) return std::nullopt;
    return static_cast<int>(*kind);
}

namespace {
// The record log's own rule, when the read is one.
std::optional<Status> RecordLogRefusal(const OperatorInfo& op, std::string_view table, std::string_view condition) {
    // No value means the rule does not apply, Ok that it opens the log, an error that it refuses
    // it. A kind without an entry is refused with the administrators' text.
    const auto kind = RecordLogKind(table, condition);
    if (!kind) return std::nullopt;
    const rights::RecordLogReads* log = rights::RecordLogOf(*kind);
    if (!log) return Status::Error(rights::AdminRefusalText());
    return HoldsAny(op, log->rights) ? Status::Ok() : Status::Error(rights::ReadRefusalText(log->rights));
}
}  // namespace

// Applies the same test as the gate's columnRefusal, but collects the names: a column is closed as
// soon as one entry listing it is.
std::set<std::string> ClosedColumns(const OperatorInfo& op, const std::string& table) {
    std::set<std::string> out;
    if (op.admin) return out;
    for (const rights::ColumnReads& c : rights::ColumnReadsTable())
        if (c.table == table && !HoldsAny(op, c.rights)) out.insert(c.columns.begin(), c.columns.end());
    return out;
}

// A refusal by the record log's rule returns before shapes are looked at. Otherwise both openings
// can be set for the same read, and `out` stays untouched when neither applies.
Status ReadOpeningOf(const OperatorInfo& op, const std::string& table, std::string_view condition, ReadOpening* out) {
    if (op.admin) return Status::Ok();
    if (auto log = RecordLogRefusal(op, table, condition)) {
        if (!*log) return *log;
        out->own.insert(table);
    }
    // A window that reads only the table's columns holds its right (common/protocol/ReadRights.h).
    for (const rights::WindowReads& w : rights::ShapeReadsTable())
        if (std::find(w.tables.begin(), w.tables.end(), table) != w.tables.end() && HoldsAny(op, w.rights))
            out->shape = true;
    return Status::Ok();
}

// A key of zero or below is judged by the preview rights, a positive one by the receipt printing
// rights.
Status PrintDataRefusal(const OperatorInfo& op, int64_t key) {
    const auto& rights = key > 0 ? rights::ReceiptPrintRights() : rights::PrintPreviewRights();
    return HoldsAny(op, rights) ? Status::Ok() : Status::Error(rights::ReadRefusalText(rights));
}

}  // namespace qv::server
