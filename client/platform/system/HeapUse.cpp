#include "client/platform/system/HeapUse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qv {

void UseOwnMappingsForLargeBlocks() {
#if defined(__GLIBC__)
    // glibc's own first threshold, kept: by default it rises to the size of each freed
    // mapping, and the frames then come from the heap again. The parts of a frame (a layer
    // of a few hundred KB) count as large too.
    ::mallopt(M_MMAP_THRESHOLD, 128 << 10);
#endif
}

void ReturnFreeHeap() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace qv
