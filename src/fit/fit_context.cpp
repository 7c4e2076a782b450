#include "fit_context.h"

#include "../model/evaluation.h"

#include <memory>
#include <new>

#if defined(_WIN32) && !defined(ARMAFIT_STATIC)
#define ARMAFIT_FIBRE_LOCAL_CONTEXT
#include "context_slot.h"

#include <windows.h>
#endif

namespace armafit
{
#if defined(ARMAFIT_FIBRE_LOCAL_CONTEXT)
    // A thread_local with a destructor would be torn down by the statically linked MinGW
    // runtime (emulated TLS, winpthreads key destructors) when the DLL detaches, which hangs
    // under some loaders and pins the DLL in others. A fibre-local slot is the system's own:
    // its callback frees a thread's record when the thread ends, and freeing the slot at
    // unload frees the records of threads still alive.
    namespace
    {
        DWORD context_slot = FLS_OUT_OF_INDEXES;

        void WINAPI free_fit_context(void* context)
        {
            delete static_cast<fit_context*>(context);
        }
    }

    bool allocate_context_slot()
    {
        context_slot = FlsAlloc(free_fit_context);
        return context_slot != FLS_OUT_OF_INDEXES;
    }

    void free_context_slot()
    {
        FlsFree(context_slot);
        context_slot = FLS_OUT_OF_INDEXES;
    }

    fit_context& current_fit_context()
    {
        if (void* context = FlsGetValue(context_slot))
            return *static_cast<fit_context*>(context);
        std::unique_ptr<fit_context> fresh(new fit_context);
        if (!FlsSetValue(context_slot, fresh.get()))
            throw std::bad_alloc();
        return *fresh.release();
    }
#else
    // A copy linked into a program lives as long as the program. A shared library on Linux
    // whose thread_local destructors are pending stays mapped (glibc's rule) until those
    // threads end, so dlclose never removes code that a living thread still needs.
    fit_context& current_fit_context()
    {
        thread_local fit_context ctx;
        return ctx;
    }
#endif

    namespace
    {
        // A double count as a size, or std::bad_alloc when no allocation could hold it
        // (counts are 64-bit, size_t may be 32).
        std::size_t storage_size(int64_t count)
        {
            const int64_t most = static_cast<int64_t>(PTRDIFF_MAX / sizeof(double));
            if (count < 0 || count > most)
                throw std::bad_alloc();
            return static_cast<std::size_t>(count);
        }

        // Exactly count doubles: a larger need gets a block of its own size (a plain resize
        // may double it), a smaller one reuses the block there. Contents are not kept.
        void size_working_storage(std::vector<double>& storage, std::size_t count)
        {
            if (count > storage.capacity())
            {
                std::vector<double> fresh(count);
                storage.swap(fresh);
            }
            else
                storage.resize(count);
        }
    }

    void load_fit_context(fit_context& ctx, int32_t ar_order, int32_t ma_order,
                          const double* series, int32_t series_length, unsigned char has_mean,
                          unsigned char has_drift, unsigned char has_quadratic)
    {
        ctx.has_quadratic = has_quadratic;
        ctx.has_drift = has_drift;
        ctx.has_mean = has_mean;
        // Allocate everything before changing the series, so a failure leaves the old one.
        std::vector<double> copy(series, series + series_length);
        size_working_storage(ctx.residuals,
                             storage_size(residual_count(ar_order, ma_order, series_length)));
        size_working_storage(ctx.coefficients, storage_size(int64_t{ar_order} + ma_order));
        ctx.series.swap(copy);
        ctx.series_length = series_length;
        ctx.ar_order = ar_order;
        ctx.ma_order = ma_order;
    }
}
