#include "scaling.h"

#include "model/cr_log.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        int scale_exponent(const double* y, int64_t n)
        {
            double largest = 0.0;
            for (int64_t i = 0; i < n; ++i)
                largest = std::fmax(largest, std::fabs(y[i]));
            if (largest == 0.0 || !std::isfinite(largest))
                return 0;
            // Every term below 2 in magnitude: neither sum can overflow.
            const int e0 = std::ilogb(largest);
            double sum = 0.0;
            for (int64_t i = 0; i < n; ++i)
                sum = sum + std::ldexp(y[i], -e0);
            const double mean = sum / static_cast<double>(n);
            double squares = 0.0;
            for (int64_t i = 0; i < n; ++i)
            {
                const double d = std::ldexp(y[i], -e0) - mean;
                squares = squares + d * d;
            }
            const double spread = std::sqrt(squares / static_cast<double>(n));
            // A spread of a few units in the last place of the largest value is the
            // rounding of the mean, not variation: the series is constant.
            if (!(spread > 0x1p-48))
                return e0;
            return e0 + std::ilogb(spread);
        }

        std::vector<double> scaled_series(const double* y, int64_t n, int e)
        {
            std::vector<double> z(static_cast<size_t>(n));
            for (int64_t i = 0; i < n; ++i)
                z[static_cast<size_t>(i)] = std::ldexp(y[i], -e);
            return z;
        }

        void scale_terms(const model_spec& m, std::vector<double>& params, int e)
        {
            for (size_t i = static_cast<size_t>(first_term_slot(m)); i < params.size(); ++i)
                params[i] = std::ldexp(params[i], e);
        }

        double log_scale_shift(int64_t count, int e)
        {
            return static_cast<double>(count) * static_cast<double>(e) * cr_log(2.0);
        }
    }
}
