#pragma once
// The body every workbook fuzz target runs: the bytes through the reader with
// limits small enough that a run stays quick. Any outcome is fine except a
// crash, a hang or a sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvfuzz {

// Whether the bytes read as a workbook (a refusal with its reason is the other outcome).
bool FuzzWorkbookBytes(const uint8_t* data, size_t size);
// Seeds of both formats made by our writers and a hand-made minimal .xlsx.
std::vector<std::string> SeedWorkbooks();

}  // namespace qvfuzz
