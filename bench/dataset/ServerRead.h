#pragma once
// The server's side of a read of the same rows, to tell whether encoding the
// reply or fetching the rows costs more: the rows are put in an in-memory
// SQLite table and read back into a table the way the server's reads do.
#include "MemTable.h"

namespace qv::bench {

// Best time of `reps` runs of the query and the load into a table.
double ServerReadSeconds(const MemTable& src, int reps);

}  // namespace qv::bench
