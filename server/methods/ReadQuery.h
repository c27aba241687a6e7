#pragma once
// The read statement of "AA_GetPackData/" and the methods built on it:
//   SELECT <columns> FROM <table> [alias] [WHERE (<condition>) AND <server restrictions>]
//   [ORDER BY <sort>, <key>] [LIMIT …]
// prepared under the read authorizer, its rows typed from the schema.
//
// A page of a paged read is the rows LIMIT/OFFSET would give, found without walking the rows
// before it: the number of rows of (table, condition) and, for reads in key order, the key of
// every 128th row are counted once and kept until the account set's data changes; a page then
// starts at the kept key before it. Other orders select the page's keys first (on as few
// columns as the condition needs) and read the view's columns for those rows only.
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "server/storage/Database.h"
#include "server/methods/FragmentChecks.h"
#include "server/methods/Rights.h"
#include "server/storage/ConnectionPool.h"

namespace qv::server {

struct ReadRequest {
    TableUse table;
    std::vector<const ColumnDef*> columns;  // in reply order
    sql::Condition condition;
    std::vector<std::string> restrictions;  // SQL terms of the server's own
    sql::Sort sort;
    std::optional<int64_t> top;             // "top N"
    bool paged = false;
    int64_t page = 1;
    int64_t pageSize = 100;
    std::set<std::pair<std::string, std::string>> secrets;  // (table, column) read back as NULL
    std::set<std::string> hiddenColumns;    // columns of `table` (lower case) answered as NULL
    std::set<std::string> restrictionReads;  // tables the restrictions' sub-queries read
    std::set<std::string> ownReads;  // tables the method's own rule opened (sql::AuthConfig::ownReads)
};

struct ReadResult {
    std::string datacontent;
    int64_t rowCount = 0;   // rows of the whole result
    int64_t pageCount = 0;
};

// What a method's own rule opens of a read beyond the operator's read rights.
struct ReadOpening {
    std::set<std::string> own;  // tables read as the method's own (ReadRequest::ownReads)
    // The table, when the rights refuse it, is still answered with its columns and no row: the
    // client's condition and sort are not even parsed.
    bool shape = false;
};
// Asked with the read's table (lower case) once it is resolved: ok with what it opens, or the
// refusal of the read.
using ReadOpener = std::function<Status(const std::string& table, ReadOpening* out)>;

// Parses the client's fragments of a read of `table` into a request (field list, sort,
// condition), once, checking every name against the schema and, as each is met, against the
// request's read gate (GateRefusal, ColumnGateRefusal): the table first, so that a refused read
// tells nothing of its columns, then the sub-queries' tables and the columns the condition and
// sort name. `opener` (may be empty) is the method's own rule.
Status BuildReadRequest(const Catalog& catalog, const std::string& tablename, const std::string& fldname,
                        const std::string& sort, const std::string& condition, ReadRequest* out,
                        const ReadOpener& opener = {});

// The operator's restrictions on reads of a table: the own residential area (for the rows of
// a house or a receipt also through the house or receipt they belong to), shared or own notes
// only, attachments of the kinds he may browse and no confidential ones, the view columns his
// rights do not open (NULL), never the gateway password.
void AddReadRestrictions(const OperatorInfo& op, ReadRequest* req);

// `pool` (the connection's, may be null) keeps what a paged read counted.
Status RunRead(Connection& c, const ReadRequest& req, ReadResult* out, ConnectionPool* pool = nullptr);

// The statement of a read that is not paged, as RunRead runs it (with "top", its one "?").
std::string UnpagedReadSql(const ReadRequest& req);

// The statements a paged read runs, as RunRead builds them: the count, the first page, a later
// page through its keys; for reads in key order also the walk over the keys that finds the kept
// keys and a page from a kept key ("" otherwise).
struct PagedReadStatements {
    std::string count, firstPage, byKeys, keyWalk, fromAnchor;
};
PagedReadStatements PagedReadSql(const ReadRequest& req);

// The number of rows the request's condition and restrictions select (field list, sort and
// "top" do not count).
Status CountRows(Connection& c, const ReadRequest& req, int64_t* out, ConnectionPool* pool = nullptr);

// Rows of a key-ordered paged read between two kept keys.
inline constexpr int64_t kPageAnchorEvery = 128;

}  // namespace qv::server
