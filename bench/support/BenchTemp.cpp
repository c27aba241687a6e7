// Every benchmark's temporary files (account sets, workbooks, servers' data folders) under a
// root of its own run: removed when it ends, and by the next benchmark when a time-out killed
// it, since a killed run once left gigabytes of account sets behind. Linked into every
// benchmark program as an object, so it is in place before main runs.
#include <stdlib.h>

#include "tests/support/temproot/TempRoot.h"

namespace {

struct OwnTemp {
    OwnTemp() : root("qv-bench") {
        if (!root.path().empty()) ::setenv("TMPDIR", root.path().c_str(), 1);
    }
    qv::test::TempRoot root;
};

OwnTemp ownTemp;

}  // namespace
