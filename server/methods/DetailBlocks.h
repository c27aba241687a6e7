#pragma once
// The numbered detail blocks of "AA_EditBill/" and "AA_EditMulit/": per block n the table
// ("detailtbname" + n), then its inserted, edited and deleted rows ("insertdata" + k, …),
// where k runs on across the blocks of one request, one counter per kind. Only the reading
// is here; what a row may do is the method's.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/methods/MethodContext.h"
#include "common/Status.h"

namespace qv::server {

struct DetailInsert {
    std::string columns, values;  // column list, value list
    std::string duplicateTest;    // K + "=0": no test
    std::string caption;
    std::string key;
};

struct DetailEdit {
    std::string set;     // SET list
    std::string row;     // K + "=" + V
    std::string duplicateTest;
    std::string row2;    // K + "=" + V again
};

struct DetailBlock {
    std::string table;  // as sent ("xt_accountset")
    std::vector<DetailInsert> inserts;
    std::vector<DetailEdit> edits;
    std::vector<std::string> deletes;  // K + "=" + V
};

// Reads `count` blocks; a missing or malformed member refuses the whole request.
Status ReadDetailBlocks(const Json& body, int count, std::vector<DetailBlock>* out);
// The same, moving the rows out of the body (a large save is not held twice): the row members
// ("insertdata" + k, …) are gone from it afterwards.
Status TakeDetailBlocks(Json& body, int count, std::vector<DetailBlock>* out);

// The key of a row condition "K=V" (blanks allowed around both); K must be `key`
// (case-insensitive) and V a whole number.
Status ParseRowKey(std::string_view condition, const std::string& key, int64_t* id);

}  // namespace qv::server
