#ifndef ARMAFIT_ANALYSIS_DEFAULT_START_H
#define ARMAFIT_ANALYSIS_DEFAULT_START_H

#include "model_spec.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The mean of y[0 .. n-1]: the plain sum in index order divided by n whenever that
        // sum is finite; when it overflows although every observation is finite, the same
        // sum of the observations scaled by a power of two, so the mean stays finite.
        //   requires: n >= 1
        double sample_mean(const double* y, int64_t n);

        // 0 for every AR, MA and trend slot; the mean slot gets sample_mean(y, n).
        //   requires: n >= 1
        std::vector<double> default_start(const model_spec& m, const double* y, int64_t n);
    }
}

#endif
