/*
 * Finds a cell by field name and converts whatever type it holds to the one asked for. All reads
 * go through CellField, which folds a closed table, a bad row, an unknown field and a NULL into
 * one "nothing there" answer. The number and flag reads then try each stored type in turn, and
 * text is parsed last.
 */
#include "client/platform/model/CellRead.h"

#include <cmath>

#include "client/platform/model/MemTableModel.h"
#include "common/TextForms.h"

namespace qv {

namespace {

// The cell's field index, or -1 for no row, no such field or a NULL.
int CellField(const MemTable& t, int row, const char* field) {
    if (!t.isOpen() || row < 0 || row >= t.recordCount()) return -1;
    const int f = t.fieldIndex(field);
    return f < 0 || IsNull(t.valueAt(row, f)) ? -1 : f;
}

// The pointer refers to the table's own value, so it is meant for immediate use, before the table
// changes.
const Value* CellAt(const MemTable& t, int row, const char* field) {
    const int f = CellField(t, row, field);
    return f < 0 ? nullptr : &t.valueAt(row, f);
}

}  // namespace

QString CellText(const MemTable& t, int row, const char* field) {
    return CellTextOrNull(t, row, field).value_or(QString());
}

std::optional<QString> CellTextOrNull(const MemTable& t, int row, const char* field) {
    const int f = CellField(t, row, field);
    if (f < 0) return std::nullopt;
    return ToQString(t.textAt(row, f));
}

int64_t CellInt(const MemTable& t, int row, const char* field) {
    const Value* v = CellAt(t, row, field);
    if (!v) return 0;
    if (auto* i = std::get_if<int64_t>(v)) return *i;
    // The cast cuts towards zero, so 2.9 gives 2 and -2.9 gives -2. NaN and infinity have no
    // integer form, and casting them would be undefined, so they read as 0.
    if (auto* d = std::get_if<double>(v)) return std::isfinite(*d) ? static_cast<int64_t>(*d) : 0;
    if (auto* b = std::get_if<bool>(v)) return *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(v)) {
        // Whole numbers are tried first because a double can't hold every large integer exactly;
        // only text that ParseInt refuses is parsed as a fraction and cut off.
        if (auto i = ParseInt(*s)) return *i;
        if (auto d = ParseFloat(*s); d && std::isfinite(*d)) return static_cast<int64_t>(*d);
    }
    return 0;
}

double CellFloat(const MemTable& t, int row, const char* field) {
    const Value* v = CellAt(t, row, field);
    if (!v) return 0;
    if (auto* d = std::get_if<double>(v)) return *d;
    if (auto* i = std::get_if<int64_t>(v)) return static_cast<double>(*i);
    if (auto* b = std::get_if<bool>(v)) return *b ? 1 : 0;
    if (auto* s = std::get_if<std::string>(v)) return ParseFloat(*s).value_or(0);
    return 0;
}

bool CellBool(const MemTable& t, int row, const char* field) {
    const Value* v = CellAt(t, row, field);
    if (!v) return false;
    if (auto* b = std::get_if<bool>(v)) return *b;
    if (auto* i = std::get_if<int64_t>(v)) return *i != 0;
    if (auto* d = std::get_if<double>(v)) return *d != 0;
    // Text that ParseBool doesn't recognise reads as false.
    if (auto* s = std::get_if<std::string>(v)) return ParseBool(*s).value_or(false);
    return false;
}

}  // namespace qv
