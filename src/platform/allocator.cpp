#include "platform/allocator.h"

#include <malloc.h>

void returnLargeBlocksToSystem()
{
    // glibc's own starting threshold; setting it at all is what stops it from rising.
    constexpr int kLargeBlock = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
}
