/*
 * Copies a table's rows once, in the constructor, into a private SQLite database, so that each
 * fetch() costs only the query and the filling of a fresh table. The column list of the SELECT is
 * built beside that of the INSERT, so values come back in field order. The source table is held by
 * reference and fetch() takes its structure from it, so it must outlive this object.
 */
#include "bench/dataset/ServerRead.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "server/methods/DatasetBuilder.h"
#include "common/TextForms.h"

namespace qv::bench {

namespace {

// Accepts the two results of a successful step as well as OK, so one helper serves open, exec,
// prepare and step.
void check(int rc, sqlite3* db) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return;
    std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
    std::exit(1);
}

void bindValue(sqlite3_stmt* st, int i, const FieldDef& def, const Value& v) {
    // The cases follow the order of the alternatives in Value, so reordering that type would break
    // them; an index without a case is stored as NULL.
    switch (v.index()) {
        case 1: sqlite3_bind_int64(st, i, std::get<int64_t>(v)); break;
        case 2: sqlite3_bind_double(st, i, std::get<double>(v)); break;
        case 3: sqlite3_bind_int(st, i, std::get<bool>(v) ? 1 : 0); break;
        case 4: sqlite3_bind_text(st, i, std::get<std::string>(v).c_str(), -1, SQLITE_TRANSIENT); break;
        case 5: {
            const DateTime& d = std::get<DateTime>(v);
            const std::string text = def.type == FieldType::Date   ? FormatDate(d)
                                     : def.type == FieldType::Time ? FormatTime(d)
                                                                   : FormatDateTime(d);
            // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because this string is
            // gone before the statement is stepped.
            sqlite3_bind_text(st, i, text.c_str(), -1, SQLITE_TRANSIENT);
            break;
        }
        case 6: {
            const std::string& b = std::get<Blob>(v).bytes;
            sqlite3_bind_blob(st, i, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: sqlite3_bind_null(st, i); break;
    }
}

}  // namespace

ServerRead::ServerRead(const MemTable& src) : src_(src) {
    check(sqlite3_open(":memory:", &db_), db_);
    const auto& defs = src.fieldDefs();
    std::string create = "CREATE TABLE t(", insert = "INSERT INTO t VALUES(";
    select_ = "SELECT ";
    // Fields a and b give "CREATE TABLE t(a,b", "INSERT INTO t VALUES(?,?" and "SELECT a,b"; the
    // closing brackets are added where the first two are run. The columns have no declared type,
    // so SQLite keeps each value in the form it was bound.
    for (size_t i = 0; i < defs.size(); ++i) {
        const char* sep = i ? "," : "";
        create += sep + defs[i].name;
        insert += sep + std::string("?");
        select_ += sep + defs[i].name;
    }
    select_ += " FROM t";
    check(sqlite3_exec(db_, (create + ")").c_str(), nullptr, nullptr, nullptr), db_);
    check(sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr), db_);
    sqlite3_stmt* ins = nullptr;
    check(sqlite3_prepare_v2(db_, (insert + ")").c_str(), -1, &ins, nullptr), db_);
    for (const auto& row : src.allRows()) {
        // SQLite numbers parameters from 1, fields count from 0.
        for (size_t i = 0; i < defs.size(); ++i) bindValue(ins, static_cast<int>(i) + 1, defs[i], row->cur[i]);
        check(sqlite3_step(ins), db_);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), db_);
}

ServerRead::~ServerRead() { sqlite3_close(db_); }

size_t ServerRead::fetch() {
    sqlite3_stmt* st = nullptr;
    // Prepared anew on each call, so parsing the query is part of the read.
    check(sqlite3_prepare_v2(db_, select_.c_str(), -1, &st, nullptr), db_);
    MemTable table;
    table.copyStructureFrom(src_);
    if (!server::LoadRows(st, table).ok()) std::exit(1);
    sqlite3_finalize(st);
    return table.allRows().size();
}

}  // namespace qv::bench
