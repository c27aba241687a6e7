/*
 * Turns the short column notation into column definitions and generates the CREATE statements from
 * them. ParseColumns splits the text and passes each name and type word to MakeColumn, which fixes
 * the dataset type, SQLite storage, default and access flags together; createSql later reads those
 * fields back when writing the DDL. Name lookups scan in order and ignore case, so of two equal
 * names the first wins.
 */
#include "server/storage/Catalog.h"

#include <stdexcept>

#include "server/sql/SqlValue.h"
#include "common/TextForms.h"

namespace qv::server {

namespace {

ColumnDef MakeColumn(std::string name, std::string_view type) {
    ColumnDef c;
    c.name = std::move(name);
    auto set = [&](FieldType t, const char* sqlType, std::string def = {}) {
        c.type = t;
        c.sqlType = sqlType;
        c.defaultSql = std::move(def);
    };
    // Whole type words are matched first; the sized forms are matched by prefix at the end, since
    // a number follows them.
    if (type == "key") {
        set(FieldType::Int32, "INTEGER");
        c.key = true;
    } else if (type == "tkey") {
        set(FieldType::WideString, "TEXT");
        c.size = 100;
        c.key = true;
    } else if (type == "int") {
        set(FieldType::Int32, "INTEGER");
    } else if (type == "int0") {
        set(FieldType::Int32, "INTEGER", "0");
    } else if (type == "float") {
        set(FieldType::Float, "REAL");
    } else if (type == "float0") {
        set(FieldType::Float, "REAL", "0");
    } else if (type == "float1") {
        set(FieldType::Float, "REAL", "1");
    } else if (type == "flag") {
        set(FieldType::Boolean, "INTEGER", "0");
        c.flag = true;
    } else if (type == "memo") {
        set(FieldType::WideMemo, "TEXT");
    } else if (type == "date") {
        set(FieldType::Date, "TEXT");
    } else if (type == "datetime") {
        set(FieldType::DateTime, "TEXT");
    } else if (type == "blob") {
        set(FieldType::Blob, "BLOB");
    } else if (type == "secret") {
        set(FieldType::WideString, "TEXT");
        c.size = 255;
        c.secret = true;
    } else if (type.substr(0, 4) == "text" || type.substr(0, 9) == "writeonly") {
        // The first letter separates the two sized forms: "writeonly40" skips 9 characters and
        // "text40" skips 4, both leaving a size of 40.
        c.writeOnly = type.front() == 'w';
        auto n = ParseInt(type.substr(c.writeOnly ? 9 : 4));
        if (!n || *n <= 0) throw std::invalid_argument("bad text size: " + std::string(type));
        set(FieldType::WideString, "TEXT");
        c.size = static_cast<int>(*n);
    } else {
        throw std::invalid_argument("unknown column type: " + std::string(type));
    }
    return c;
}

}  // namespace

std::vector<ColumnDef> ParseColumns(std::string_view text) {
    std::vector<ColumnDef> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(';', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view item = Trim(text.substr(pos, end - pos));
        // Without a closing semicolon, end is the text's length, so pos passes it and the loop
        // stops; a trailing semicolon is harmless too.
        pos = end + 1;
        if (item.empty()) continue;
        size_t blank = item.find(' ');
        if (blank == std::string_view::npos) throw std::invalid_argument("column without type: " + std::string(item));
        std::string name(Trim(item.substr(0, blank)));
        std::string_view type = Trim(item.substr(blank + 1));
        out.push_back(MakeColumn(std::move(name), type));
    }
    return out;
}

const ColumnDef* TableDef::column(std::string_view name) const {
    for (const auto& c : columns)
        if (EqualsIgnoreCase(c.name, name)) return &c;
    return nullptr;
}

// A secret column looks exactly like an absent one. A writeOnly column is still returned, so code
// that reads must test that flag itself.
const ColumnDef* TableDef::visibleColumn(std::string_view name) const {
    const ColumnDef* c = column(name);
    return c && !c->secret ? c : nullptr;
}

std::string TableDef::createSql() const {
    if (view) return "CREATE VIEW " + name + " AS " + viewSql;
    std::string sql = "CREATE TABLE " + name + " (";
    bool first = true;
    for (const auto& c : columns) {
        if (!first) sql += ", ";
        first = false;
        sql += sql::SqlIdent(c.name) + " " + c.sqlType;
        // SQLite accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY. A text key needs NOT NULL
        // spelled out, because SQLite otherwise allows NULL in such a primary key.
        if (c.key) sql += c.sqlType == "INTEGER" ? " PRIMARY KEY AUTOINCREMENT" : " PRIMARY KEY NOT NULL";
        if (!c.defaultSql.empty()) sql += " DEFAULT " + c.defaultSql;
    }
    sql += ")";
    return sql;
}

// The pointer leads into tables_, so a later add() may invalidate it when the vector grows.
// Internal tables are found as well; callers check that flag.
const TableDef* Catalog::find(std::string_view name) const {
    for (const auto& t : tables_)
        if (EqualsIgnoreCase(t.name, name)) return &t;
    return nullptr;
}

}  // namespace qv::server
