#pragma once
// Lenient reads of one cell by field name, for rows the server sent: a
// missing field or a NULL reads as empty, 0 or false, and numbers and flags
// the server wrote as text are read as such. The table's own typed reads
// (MemTable::Field) throw instead; these are for showing and copying.
#include <QString>
#include <cstdint>
#include <optional>

#include "common/MemTable.h"

namespace qv {

QString CellText(const MemTable& t, int row, const char* field);
// Nothing for a missing field or a NULL, so a caller can tell them from "".
std::optional<QString> CellTextOrNull(const MemTable& t, int row, const char* field);
// Whole numbers; a fraction is cut off, a flag is 0 or 1.
int64_t CellInt(const MemTable& t, int row, const char* field);
double CellFloat(const MemTable& t, int row, const char* field);
bool CellBool(const MemTable& t, int row, const char* field);

}  // namespace qv
