#include "client/platform/system/HeapUse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qv {

void UseOwnMappingsForLargeBlocks() {
#if defined(__GLIBC__)
    // A fixed threshold: the default one rises to the size of each freed mapping, and the
    // frames then come from the heap again.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void ReturnFreeHeap() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

}  // namespace qv
