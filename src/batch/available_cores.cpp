/*
 * Asks the Linux scheduler which CPUs the process may use, and falls back to the standard
 * library's figure when that fails or on other systems.
 */
#include "available_cores.h"

#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace armafit
{
    namespace batch
    {
        int available_cores()
        {
#if defined(__linux__)
            cpu_set_t set;
            CPU_ZERO(&set);
            if (sched_getaffinity(0, sizeof set, &set) == 0)
            {
                const int count = CPU_COUNT(&set);
                if (count > 0)
                    return count;
            }
#endif
            // hardware_concurrency may return 0 when the number is unknown.
            const unsigned hardware = std::thread::hardware_concurrency();
            return hardware > 0 ? static_cast<int>(hardware) : 1;
        }
    }
}
