/*
 * Scans the series once, lengthening the current stretch at each value and restarting it just
 * after each NaN, while a copy of the longest is kept.
 */
#include "complete_run.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        complete_run longest_complete_run(const double* x, int64_t n)
        {
            complete_run best, current;
            for (int64_t t = 0; t < n; ++t)
            {
                if (std::isnan(x[t]))
                {
                    current.length = 0;
                    current.start = t + 1;
                    continue;
                }
                ++current.length;
                // Strictly longer, so for 1, NaN, 2 the result stays at start 0.
                if (current.length > best.length)
                    best = current;
            }
            return best;
        }
    }
}
