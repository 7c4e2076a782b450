/*
 * Applies the seasonal differences to a copy of the levels and then the ordinary ones, skipping
 * either step when its order is zero.
 */
#include "differenced_series.h"

#include "analysis/differencing.h"
#include "analysis/seasonal/seasonal_differencing.h"

namespace armafit
{
    namespace analysis
    {
        std::vector<double> differenced_series(const double* b, int64_t nb, int32_t d, int32_t S,
                                               int32_t D)
        {
            std::vector<double> u(b, b + nb);
            if (D > 0)
                u = seasonal_difference(b, nb, S, D);
            // The last argument is the number of leading values the seasonal step used up, 12 for
            // S = 12 and D = 1.
            return d > 0 ? difference(u.data(), static_cast<int64_t>(u.size()), d,
                                      D > 0 ? int64_t{S} * D : 0)
                         : u;
        }
    }
}
