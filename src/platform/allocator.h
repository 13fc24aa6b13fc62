#pragma once

// How the process's allocator treats large blocks; called once, first thing in main, before any
// other thread starts.
//
// A search's rows are a few large blocks (a column's numbers, its texts), decoded on a worker
// thread and freed on another one when the next search replaces them. glibc's allocator raises
// its threshold for mapping a block of its own each time such a block is freed, after which it
// keeps these blocks in the arena of whichever worker thread made them: after a few searches
// every pool thread holds a search's worth of freed memory, and the client's resident size grows
// to several times what it uses. A fixed threshold keeps large blocks mapped on their own, so
// freeing one gives its pages back at once; realloc of such a block remaps rather than copies.
void returnLargeBlocksToSystem();
