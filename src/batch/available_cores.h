#ifndef ARMAFIT_BATCH_AVAILABLE_CORES_H
#define ARMAFIT_BATCH_AVAILABLE_CORES_H

namespace armafit
{
    namespace batch
    {
        // The cores this process may run on: its CPU affinity mask where the system has one
        // (so a container or taskset limit counts), else the hardware's thread count.
        //   ensures: at least 1
        int available_cores();
    }
}

#endif
