/*
 * Runs arbitrary bytes through the workbook reader and builds the seed files that mutations start
 * from. A refusal is a normal result and returns false, but one without a reason aborts, which a
 * fuzzer or the replay test sees as a crash.
 */
#include "tests/fuzz/FuzzWorkbook.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "client/platform/spreadsheet/SheetReader.h"
#include "client/platform/spreadsheet/XlsWriter.h"
#include "client/platform/spreadsheet/XlsxWriter.h"

namespace qvfuzz {

using namespace qv;
using namespace qv::sheet;

bool FuzzWorkbookBytes(const uint8_t* data, size_t size) {
    ReadLimits limits;
    limits.maxRows = 5000;
    limits.maxColumns = 200;
    // 16 shifted left by 20 bits is 16777216 bytes, or 16 MiB.
    limits.maxInflatedBytes = 16u << 20;
    const ReadResult r = ReadWorkbookBytes(std::string(reinterpret_cast<const char*>(data), size), limits);
    if (IsRead(r)) {
        // The names are thrown away; the call is there so that heading code meets damaged sheets
        // too.
        for (const auto& s : std::get<Workbook>(r).sheets) (void)HeadingNames(s);
        return true;
    }
    if (std::get<ReadFailure>(r).reason.empty()) std::abort();  // every failure names its reason
    return false;
}

std::vector<std::string> SeedWorkbooks() {
    Workbook b;
    Sheet s;
    s.name = "业主";
    // The rows mix the cell kinds with awkward shapes: a blank cell, an empty row, a shorter row,
    // a huge negative number and a leap day.
    s.rows.push_back({Cell::Str("*门牌号", true), Cell::Str("面积"), Cell::Str("交房日期"), Cell::Blank()});
    s.rows.push_back({Cell::Str("A-1"), Cell::Num(88.5), Cell::Day(DateTime::fromParts(2024, 3, 5)), Cell::Bool(true)});
    s.rows.push_back({});
    s.rows.push_back({Cell::Str("A-2"), Cell::Num(-1e20), Cell::Moment(DateTime::fromParts(2020, 2, 29, 1, 2, 3))});
    b.sheets = {s, s};
    b.sheets[1].name = "第二页";
    std::vector<std::string> seeds;
    std::string xls;
    // The .xls seed goes first, and the replay test relies on that when it takes element 0 as a
    // compound file.
    if (BuildXls(b, xls)) seeds.push_back(xls);
    // Under the test program's own temporary root when it has one (TMPDIR).
    std::string tmpl = (std::filesystem::temp_directory_path() / "qv-fuzz-seed-XXXXXX").string();
    // mkstemp overwrites the X's in place, so path must point into tmpl's own writable buffer.
    char* path = tmpl.data();
    const int fd = mkstemp(path);
    if (fd >= 0) {
        close(fd);
        if (WriteXlsx(b, path)) {
            if (FILE* f = std::fopen(path, "rb")) {
                std::string bytes;
                char buf[4096];
                // Appends only the n bytes just read: a 5000-byte file arrives as 4096 and then
                // 904.
                for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
                std::fclose(f);
                seeds.push_back(bytes);
            }
        }
        std::remove(path);
    }
    return seeds;
}

}  // namespace qvfuzz
