#include "process_memory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <malloc.h>
#endif

size_t process_memory_bytes(void)
{
#ifdef _WIN32
    MEMORY_BASIC_INFORMATION m;
    const char* at = NULL;
    size_t total = 0;
    while (VirtualQuery(at, &m, sizeof m) == sizeof m)
    {
        const char* next = (const char*)m.BaseAddress + m.RegionSize;
        if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE)
            total += m.RegionSize;
        if (next <= at)
            break;
        at = next;
    }
    return total;
#else
    /* Every arena's blocks in use, not the resident size: the allocator keeps freed memory
       of ended threads' arenas, which is not held by anyone. */
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}
