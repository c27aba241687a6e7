#pragma once
// A workbook as plain data: sheets of rows of typed cells. The writers
// (xlsx, xls, text, html, xml) all take this form, so a grid export and an
// import template are built once and written in any of the formats.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/DateTime.h"
#include "common/Status.h"

namespace qv::sheet {

enum class CellKind { Empty, Number, Text, Boolean, Date, DateTime };

struct Cell {
    CellKind kind = CellKind::Empty;
    double number = 0;          // Number
    std::string text;           // Text (UTF-8)
    bool boolean = false;       // Boolean
    DateTime when;              // Date, DateTime
    std::string numberFormat;   // Excel format code of a Number cell ("#,##0.00"); empty: General
    std::string display;        // the text as the screen showed it; the text formats write it when set
    bool bold = false;

    static Cell Blank(bool bold = false);
    static Cell Num(double v, std::string format = {}, std::string display = {});
    static Cell Str(std::string s, bool bold = false);
    static Cell Bool(bool b, std::string display = {});
    static Cell Day(DateTime d);       // shown yyyy-mm-dd
    static Cell Moment(DateTime d);    // shown yyyy-mm-dd hh:mm:ss
};

// One row of a sheet: the cells that exist, in column order. A row built from
// a list of cells holds each of them at its place; the reader keeps only the
// cells a file holds, so a row with one cell in column A and one in column XFD
// costs two cells, not 16 384. Reads of a column without a cell give an empty cell.
class Row {
public:
    Row() = default;
    Row(std::vector<Cell> cells);  // not explicit: a list of cells is a row
    Row(std::initializer_list<Cell> cells) : Row(std::vector<Cell>(cells)) {}

    // One past the last column that has a cell.
    size_t size() const { return entries_.empty() ? 0 : static_cast<size_t>(entries_.back().col) + 1; }
    bool empty() const { return entries_.empty(); }
    const Cell& operator[](size_t col) const;
    Cell* find(size_t col);
    // Puts the cell at its column, replacing one there.
    void set(size_t col, Cell cell);
    void push_back(Cell cell) { set(size(), std::move(cell)); }
    // Drops the cells that satisfy pred from the end of the row.
    template <class Pred>
    void dropTrailing(Pred pred) {
        while (!entries_.empty() && pred(entries_.back().cell)) entries_.pop_back();
    }
    size_t cellCount() const { return entries_.size(); }
    // f(column, cell) for each cell the row holds, in column order (no empty ones between).
    template <class F>
    void forEachCell(F f) const {
        for (const Entry& e : entries_) f(static_cast<size_t>(e.col), e.cell);
    }

    // Every column from 0 to size() - 1, an empty cell where there is none.
    class const_iterator {
    public:
        using value_type = Cell;
        using difference_type = std::ptrdiff_t;
        using reference = const Cell&;
        const_iterator(const Row* row, size_t col) : row_(row), col_(col) {}
        const Cell& operator*() const { return (*row_)[col_]; }
        const Cell* operator->() const { return &(*row_)[col_]; }
        const_iterator& operator++() {
            ++col_;
            return *this;
        }
        bool operator==(const const_iterator& o) const { return col_ == o.col_; }
        bool operator!=(const const_iterator& o) const { return col_ != o.col_; }

    private:
        const Row* row_;
        size_t col_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    struct Entry {
        uint32_t col;
        Cell cell;
    };
    std::vector<Entry> entries_;
};

struct Sheet {
    std::string name = "Sheet1";
    std::vector<Row> rows;
    std::vector<int> columnWidthsPx;  // optional, per column
    int columnCount() const;
};

struct Workbook {
    std::vector<Sheet> sheets;
    std::string fontName = "宋体";
    int fontSizePt = 11;
};

// The text a cell shows in the text formats: its display text when set,
// otherwise its value in the system's text forms.
std::string CellText(const Cell& c);
// The letters of a column (0 "A", 25 "Z", 26 "AA" …) as spreadsheet programs name it.
std::string ColumnLetters(int column);
// Excel's serial day number (1900 date system) of a date and time.
double ExcelSerial(const DateTime& d);
// A sheet name Excel accepts: at most 31 characters, none of []:*?/\ ,
// not empty (falls back to "Sheet" + number).
std::string SafeSheetName(const std::string& name, int index);

// Writes bytes to a file through a temporary file in the same folder and a
// rename, so a failed write leaves neither a half file nor a lost old one.
Status WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace qv::sheet
