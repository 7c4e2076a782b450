#include "armafit.h"

#include "fit_context.h"
#include "fp_environment.h"
#include "parameter_layout.h"
#include "run_optimiser.h"
#include "../model/objectives.h"

#include <climits>
#include <new>

// A 32-bit Windows host need not keep the stack 16-byte aligned, which SSE code assumes.
#if defined(__i386__)
#define ARMAFIT_ALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define ARMAFIT_ALIGN_STACK
#endif

using namespace armafit;

namespace
{
    double fit(int32_t ar_order, int32_t ma_order, const double* series, int32_t series_length,
               double* params, unsigned char has_mean, unsigned char has_drift,
               unsigned char has_quadratic)
    {
        fit_context& ctx = current_fit_context();
        const int64_t k = param_count(ar_order, ma_order, has_mean, has_drift, has_quadratic);
        // dlib indexes with long, 32 bits on Windows; no caller can hold such a block anyway.
        if (k > LONG_MAX - 2)
            throw std::bad_alloc();
        column_vector x(static_cast<long>(k));
        for (long i = 0; i < x.size(); ++i)
            x(i) = params[i];
        load_fit_context(ctx, ar_order, ma_order, series, series_length, has_mean, has_drift,
                         has_quadratic);
        run_optimiser(x);
        // Report from one evaluation at the reported values, never from the search's own
        // bookkeeping, so sigma and the value always belong to the parameters.
        const double value = neg_log_likelihood(x);
        for (long i = 0; i < x.size(); ++i)
            params[i] = x(i);
        params[k] = ctx.sigma;
        params[k + 1] = value;
        return 1.0;
    }
}

extern "C" ARMAFIT_API ARMAFIT_ALIGN_STACK double ARMAFIT_CALL
min_wrapper(int32_t ar_order, int32_t ma_order, int32_t /*reserved*/, const double* series,
            int32_t series_length, double* params, unsigned char has_mean,
            unsigned char has_drift, unsigned char has_quadratic)
{
    // First of all, before any floating-point instruction: the host's state is its own, and
    // it gets it back, flags included, however the call ends.
    const fixed_fp_scope fixed_state;
    // Rejected before anything is read or written.
    if (ar_order < 0 || ma_order < 0 || series_length < 1 || series == nullptr ||
        params == nullptr)
        return 0.0;
    // No exception may cross into a host that need not be C++; params stay as they were.
    try
    {
        return fit(ar_order, ma_order, series, series_length, params, has_mean, has_drift,
                   has_quadratic);
    }
    catch (...)
    {
        return 0.0;
    }
}
