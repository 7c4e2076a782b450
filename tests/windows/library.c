/*
 * Holds one reference on the loaded library from a successful open to a successful close; a failed
 * open drops its own and leaves the caller's struct untouched, so only a filled struct may be
 * closed.
 */
#include "library.h"

#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

int open_library(const char* path, struct library* library)
{
#ifdef _WIN32
    HMODULE handle = LoadLibraryA(path);
    FARPROC symbol;
    if (!handle)
    {
        fprintf(stderr, "LoadLibrary(%s) failed: error %lu\n", path, (unsigned long)GetLastError());
        return 0;
    }
    symbol = GetProcAddress(handle, "min_wrapper");
    if (!symbol)
    {
        fprintf(stderr, "GetProcAddress(min_wrapper) failed: error %lu\n",
                (unsigned long)GetLastError());
        /* Freed after the message, since FreeLibrary can overwrite the code GetLastError returns. */
        FreeLibrary(handle);
        return 0;
    }
    library->handle = (void*)handle;
    library->fit = (min_wrapper_fn)(void (*)(void))symbol;
#else
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    void* symbol;
    if (!handle)
    {
        fprintf(stderr, "dlopen(%s) failed: %s\n", path, dlerror());
        return 0;
    }
    symbol = dlsym(handle, "min_wrapper");
    if (!symbol)
    {
        fprintf(stderr, "dlsym(min_wrapper) failed: %s\n", dlerror());
        dlclose(handle);
        return 0;
    }
    library->handle = handle;
    /* ISO C defines no cast from an object pointer to a function pointer, so the bytes are copied. */
    memcpy(&library->fit, &symbol, sizeof library->fit);
#endif
    return 1;
}

int close_library(struct library* library)
{
#ifdef _WIN32
    if (!FreeLibrary((HMODULE)library->handle))
    {
        fprintf(stderr, "FreeLibrary failed: error %lu\n", (unsigned long)GetLastError());
        return 0;
    }
#else
    if (dlclose(library->handle) != 0)
    {
        fprintf(stderr, "dlclose failed: %s\n", dlerror());
        return 0;
    }
#endif
    /* Cleared only on success, when fit may point into unmapped code. */
    library->handle = NULL;
    library->fit = NULL;
    return 1;
}

int library_is_loaded(const char* path)
{
#ifdef _WIN32
    return GetModuleHandleA(path) != NULL;
#else
    /* RTLD_NOLOAD gives a handle only if the library is already resident; that handle adds a
       reference, which dlclose must return. */
    void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != NULL;
#endif
}
