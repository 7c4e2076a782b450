#ifndef ARMAFIT_CONTEXT_SLOT_H
#define ARMAFIT_CONTEXT_SLOT_H

namespace armafit
{
    // The fibre-local slot that holds each thread's fit context in the Windows DLL.

    // Takes the slot when the DLL is loaded.
    //   ensures: true, or false when the process has no slot left (the load then fails)
    bool allocate_context_slot();

    // Gives the slot back when the DLL is unloaded, freeing the context of every thread
    // still alive; no thread may be inside a fit then.
    void free_context_slot();
}

#endif
