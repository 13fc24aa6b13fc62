/*
 * Limits glibc's allocator to one arena, shared by all threads.
 */
#include "platform/allocator.h"

#include <malloc.h>

void useOneAllocatorArena()
{
    mallopt(M_ARENA_MAX, 1);
}
