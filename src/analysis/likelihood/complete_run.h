#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_COMPLETE_RUN_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_COMPLETE_RUN_H

#include <cstdint>

namespace armafit
{
    namespace analysis
    {
        // A stretch of a series without a gap.
        struct complete_run
        {
            int64_t start = 0;
            int64_t length = 0;
        };

        // The longest stretch of x[0 .. n-1] without a NaN, the earliest of equally long
        // ones; length 0 when every value is a gap.
        complete_run longest_complete_run(const double* x, int64_t n);
    }
}

#endif
