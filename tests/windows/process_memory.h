/* How much memory the process holds, to tell whether something is kept that should go. */
#ifndef ARMAFIT_PROCESS_MEMORY_H
#define ARMAFIT_PROCESS_MEMORY_H

#include <stddef.h>

/* Windows: bytes of committed private memory, walked region by region (Wine does not report
   a process's private usage through the usual counters).  Linux: bytes of the
   allocator's blocks in use. */
size_t process_memory_bytes(void);

#endif
