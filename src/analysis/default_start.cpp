#include "default_start.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        double sample_mean(const double* y, int64_t n)
        {
            double sum = 0.0;
            double largest = 0.0;
            for (int64_t i = 0; i < n; ++i)
            {
                sum = sum + y[i];
                largest = std::fmax(largest, std::fabs(y[i]));
            }
            if (std::isfinite(sum) || !std::isfinite(largest))
                return sum / static_cast<double>(n);
            // Scaling by a power of two is exact, so this is the plain sum's arithmetic
            // without its overflow: every term is below 2, the sum below 2n.
            const int e = std::ilogb(largest);
            double scaled = 0.0;
            for (int64_t i = 0; i < n; ++i)
                scaled = scaled + std::ldexp(y[i], -e);
            return std::ldexp(scaled / static_cast<double>(n), e);
        }

        std::vector<double> default_start(const model_spec& m, const double* y, int64_t n)
        {
            std::vector<double> start(static_cast<size_t>(free_parameters(m)), 0.0);
            if (m.mean)
                start[static_cast<size_t>(first_term_slot(m))] = sample_mean(y, n);
            return start;
        }
    }
}
