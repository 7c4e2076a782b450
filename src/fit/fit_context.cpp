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
