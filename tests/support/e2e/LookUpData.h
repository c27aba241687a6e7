#pragma once
// A large office written straight into an account set's file: owners (one in twenty no longer
// in use), two charge items of its own ("CS-F1", "CS-F2"), two fixed charge items and two
// receipts of two lines each an owner, a picture for
// every fourth owner, a log row a receipt. House numbers are "B-000001" … in key order.
#include <string>

namespace qv::test {

// The SQL that adds `owners` owners with their rows to the demonstration account set; with 0,
// the rows of the owners "B-…" already stored.
std::string LargeOfficeSql(int owners);
// The kind of record the receipts' log rows name.
inline constexpr int kLargeOfficeLogFlag = 2;

}  // namespace qv::test
