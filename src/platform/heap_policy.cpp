/*
 * Makes glibc map blocks of kOwnMappingFrom bytes and more on their own; other C libraries are
 * left as they are.
 */
#include "platform/heap_policy.h"

#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void THeapPolicy::returnLargeBlocks() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, int(kOwnMappingFrom));
#endif
}
