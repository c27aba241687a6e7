#pragma once
// The server's side of a read of the same rows, to tell whether encoding the
// reply or fetching the rows costs more: the rows are put in an in-memory
// SQLite table and read back into a table the way the server's reads do.
#include <cstddef>

#include "common/MemTable.h"

struct sqlite3;

namespace qv::bench {

class ServerRead {
public:
    explicit ServerRead(const MemTable& src);
    ~ServerRead();
    ServerRead(const ServerRead&) = delete;
    ServerRead& operator=(const ServerRead&) = delete;

    // One read: the query and the load of every row into a table; returns the row count.
    size_t fetch();

private:
    const MemTable& src_;
    sqlite3* db_ = nullptr;
    std::string select_;
};

}  // namespace qv::bench
