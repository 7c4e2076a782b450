#include "fit_context.h"

#include "../model/evaluation.h"

#include <new>

namespace armafit
{
    fit_context& current_fit_context()
    {
        thread_local fit_context ctx;
        return ctx;
    }

    std::size_t storage_size(int64_t count)
    {
        const int64_t most = static_cast<int64_t>(PTRDIFF_MAX / sizeof(double));
        if (count < 0 || count > most)
            throw std::bad_alloc();
        return static_cast<std::size_t>(count);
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
        ctx.residuals.resize(storage_size(residual_count(ar_order, ma_order, series_length)));
        ctx.coefficients.resize(storage_size(int64_t{ar_order} + ma_order));
        ctx.series.swap(copy);
        ctx.series_length = series_length;
        ctx.ar_order = ar_order;
        ctx.ma_order = ma_order;
    }
}
