#pragma once
// Which tables and views each window reads, and the rights that open that window: the
// reference the server checks every read against. An operator may read a table when he holds
// a right that opens a window reading it; the tables that pickers, the home page and the
// settings read after login read for everybody stay open to every logged-in operator;
// administrators read everything. A table that is neither open nor read by a window with a
// right is for administrators only.
#include <string>
#include <string_view>
#include <vector>

namespace qv::rights {

struct WindowReads {
    std::string window;               // as the refusal and the reference name it
    std::vector<std::string> rights;  // the codes that open it, any one does; none: administrators only
    std::vector<std::string> tables;  // the tables and views it reads, lower case
};

// Every window that reads a table not open to everybody. For a table read by several windows
// the first of them names the refusal.
const std::vector<WindowReads>& WindowReadsTable();

// Windows that read only the columns of a table (the empty grid they fill with rows of their
// own): with the window's right such a read answers the columns and no row, whatever it asks.
const std::vector<WindowReads>& ShapeReadsTable();

// Tables and views every logged-in operator reads: areas, dictionaries and tier schemes,
// category trees, charge items, staff names, owners for the pickers, notices, the reminder
// lists of the home page, grid layouts and the settings read after login.
const std::vector<std::string>& OpenReadTables();
bool IsOpenReadTable(std::string_view table);

// The windows that read `table` (lower case), in the order of the table above.
std::vector<const WindowReads*> WindowsReading(std::string_view table);

// Columns of an open view drawn from a table that is not open. What the pickers and the home
// page's reminder lists show stays open; these columns answer NULL, and a condition or sort
// naming them is refused, unless the operator holds one of `rights`: a right of a window that
// reads their source table or shows them (the owner directory its owners' balances, the reminder
// messages their placeholders).
struct ColumnReads {
    std::string table;                 // lower case
    std::vector<std::string> columns;  // lower case
    std::vector<std::string> rights;   // any one opens them
};
const std::vector<ColumnReads>& ColumnReadsTable();

// The operation log of one record, read from the record's own window with that window's
// rights: "v_xt_log" with the condition "billid=" + key + " and logflag=" + kind.
struct RecordLogReads {
    int logflag = 0;
    std::string window;
    std::vector<std::string> rights;
};
const std::vector<RecordLogReads>& RecordLogTable();
const RecordLogReads* RecordLogOf(int logflag);  // nullptr for a kind no window opens

// "PR_Print/": the print data of a receipt needs the print right of the receipt query or of
// the receipt entry; the print style window's preview and designer ask for no receipt (key 0)
// and also open with that window's right.
const std::vector<std::string>& ReceiptPrintRights();
const std::vector<std::string>& PrintPreviewRights();

// The refusal when none of `rights` is held: the text of the first one's module and
// operation, or the administrators-only text when there is none.
std::string ReadRefusalText(const std::vector<std::string>& rights);

}  // namespace qv::rights
