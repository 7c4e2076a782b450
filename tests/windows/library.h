/* Loading the library at run time and resolving min_wrapper by name, as a host does:
   LoadLibrary and GetProcAddress on Windows, dlopen and dlsym elsewhere. */
#ifndef ARMAFIT_LIBRARY_H
#define ARMAFIT_LIBRARY_H

#include "case_table.h"

struct library
{
    void* handle;
    min_wrapper_fn fit;
};

/* Loads the library at path and resolves min_wrapper.
   returns: 1, with library filled; 0 after printing why to standard error */
int open_library(const char* path, struct library* library);

/* Unloads what open_library loaded.
   returns: 1; 0 after printing why to standard error when the platform refused */
int close_library(struct library* library);

/* Whether the library at path is mapped into the process, without loading it. */
int library_is_loaded(const char* path);

#endif
