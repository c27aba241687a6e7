#pragma once
// The processors this process may run on: those of its affinity mask (a server started under
// taskset or in a container's cpuset runs on fewer than the machine has), at least one.
namespace qv {

unsigned UsableCores();

}  // namespace qv
