#include "context_slot.h"

#include <windows.h>

// The loader's calls into the DLL. At an unload (FreeLibrary, reserved null) the fit
// contexts of the threads still alive are freed. At process exit (reserved not null)
// nothing is done: the other threads are already gone, perhaps stopped inside a fit with
// the heap's lock held, and the process's memory goes with it. Nothing here waits for
// another thread, and nothing depends on the order in which the loader ends threads.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        return armafit::allocate_context_slot() ? TRUE : FALSE;
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr)
        armafit::free_context_slot();
    return TRUE;
}
