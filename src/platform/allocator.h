#pragma once

// How the process's allocator keeps freed memory; called once, first thing in main, before any
// other thread starts.
//
// A search's rows are a few large blocks (a column's numbers, its texts), decoded on a worker
// thread and freed on another one when the next search replaces them. glibc's allocator gives
// every thread that allocates an arena of its own and keeps a freed block in the arena that made
// it: after a few searches each pool thread holds a search's worth of freed memory that only it
// would reuse, and the client's resident size grows to several times what it uses. With one
// arena, the next search decodes into the memory the last one freed.
void useOneAllocatorArena();
