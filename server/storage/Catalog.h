#pragma once
// The schema as data: every table and view of an account set and of the system file, with
// their columns in order (key first), the dataset type each column travels as, and the SQLite
// storage. The same description creates the files, types every dataset the server sends
// (views and computed columns included, also when no row matches) and is what every column
// name a client sends is checked against.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/MemTable.h"

namespace qv::server {

struct ColumnDef {
    std::string name;           // lower case (the system file's print styles keep their spelling)
    FieldType type = FieldType::WideString;
    int size = 0;               // maximum length of a WideString
    std::string sqlType;        // INTEGER, REAL, TEXT, BLOB
    std::string defaultSql;     // DEFAULT clause value, "" for none
    bool key = false;           // INTEGER PRIMARY KEY AUTOINCREMENT (or the text key of a setting)
    bool secret = false;        // never read or written through client fragments
    // Written through client fragments, never read back (the gateway password): a read's select
    // list gives NULL for it, and any other read of it is refused like a secret's.
    bool writeOnly = false;
    bool flag = false;          // 0/1: any non-zero value is stored as 1
    bool clock = false;         // a view's value that depends on today's date, not on the data alone
};

struct TableDef {
    std::string name;
    bool view = false;
    bool internal = false;  // server bookkeeping: no client fragment may name it
    std::vector<ColumnDef> columns;
    std::string viewSql;                 // SELECT … of a view
    std::vector<std::string> indexSql;   // CREATE INDEX … of a table
    std::vector<std::string> droppedIndexes;  // names an older file may still hold: dropped on open

    const std::string& key() const { return columns.front().name; }
    // Case-insensitive; nullptr when absent.
    const ColumnDef* column(std::string_view name) const;
    // Column a client may name: present and not secret.
    const ColumnDef* visibleColumn(std::string_view name) const;
    bool hasColumn(std::string_view name) const { return column(name) != nullptr; }
    std::string createSql() const;  // CREATE TABLE / CREATE VIEW
};

class Catalog {
public:
    const TableDef* find(std::string_view name) const;  // case-insensitive
    const std::vector<TableDef>& all() const { return tables_; }
    void add(TableDef t) { tables_.push_back(std::move(t)); }

    // The schema of one account set, and of the system file.
    static const Catalog& Account();
    static const Catalog& System();

private:
    std::vector<TableDef> tables_;
};

// Column list in the short form used to write the schema down:
// "houseid key; name text200; marea float0; useflag flag; birthday date; picfile blob; pwd secret".
// Types: key, int, int0, float, float0, float1, flag, textN, memo, date, datetime, blob, secret,
// writeonlyN (a text of N clients write but never read), tkey (a text key). Throws std::invalid_argument on a mistake (the schema is ours: a typo must
// stop the program at once, not produce a wrong file).
std::vector<ColumnDef> ParseColumns(std::string_view text);

// Schema versions reported by "AA_LinkSrv/".
inline constexpr int kAccountDbVersion = 3;
inline constexpr int kSystemDbVersion = 1;

}  // namespace qv::server
