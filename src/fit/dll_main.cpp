#include "context_slot.h"

#include <windows.h>

// The C++ runtime's own release of its emergency pool for exceptions (64 KiB in the 32-bit
// DLL, 256 KiB in the 64-bit one), which it allocates at load and otherwise never frees:
// every load and unload of the DLL would leave one behind.
namespace __gnu_cxx
{
    void __freeres() noexcept;
}

// The loader's calls into the DLL. At an unload (FreeLibrary, reserved null) the fit
// contexts of the threads still alive are freed, then the runtime's pool; both take only
// locks that a fit holds for an instant, and no fit may run during an unload. At process
// exit (reserved not null) nothing is done: the other threads are already gone, perhaps
// stopped inside a fit with the heap's lock held, and the process's memory goes with it.
// Nothing here waits for another thread or depends on the order in which threads end.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        return armafit::allocate_context_slot() ? TRUE : FALSE;
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr)
    {
        armafit::free_context_slot();
        __gnu_cxx::__freeres();
    }
    return TRUE;
}
