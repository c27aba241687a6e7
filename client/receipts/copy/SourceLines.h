#pragma once
// The lines of a new receipt copied from its source rows: the lines of a
// stored receipt ("v_ss_saledetail", kind 0) or an owner's fixed charge items
// ("v_aa_housechargeitemlist", kinds 1 to 3).
#include <string_view>

namespace qv {

class MemTable;

// Source columns never copied into a line: keys, the item's own note and its
// reminder message counters.
bool IsSkippedSourceColumn(std::string_view name);

// Appends and posts one line of `lines` per row of `source`, in the source's
// order; each column the line table has is copied by the line field's type
// (text; the date part for dates and stamps; date-times to the second;
// booleans; numbers as floating point; an empty value clears). An owner's
// item continues where its last charge ended: startdate and enddate both take
// its enddate (empty when it has none), startqty and endqty its endqty. A
// stored receipt's line keeps its amount as stored (KeepAmountAsStored: a
// shared-energy amount is not apportioned again). The post runs the table's
// computation; a row whose copy or post fails is
// dropped and ends the copy. Then the first line is made current and
// `source` is closed. Returns the number of lines posted.
int CopySourceRows(MemTable& source, MemTable& lines, int kind);

}  // namespace qv
