#ifndef ARMAFIT_ANALYSIS_DIFFERENCING_H
#define ARMAFIT_ANALYSIS_DIFFERENCING_H

#include <cmath>
#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The highest difference order accepted.
        const int32_t max_diff = 2;

        // y differenced d times: w[s] = y[s+1] - y[s], applied d times; n - d values. A gap
        // (NaN) gives NaN differences, which are kept.
        //   requires: 0 <= d < n; y[0] is observation first + 1 of the series as given
        //   throws:   analysis_error from check_difference when a difference of two finite
        //             values overflows
        std::vector<double> difference(const double* y, int64_t n, int32_t d, int64_t first = 0);

        // Refuses w = later - earlier when both are finite and w is not: the series cannot
        // be differenced in doubles, and a model of infinities would say nothing.
        // refuse_difference throws the error alone.
        //   requires: observation is the 1-based index of the last observation w depends on;
        //             which names the difference ("difference", "seasonal difference", ...)
        //   throws:   analysis_error "observation N: its <which> at lag L overflows ..."
        [[noreturn]] void refuse_difference(int64_t observation, const char* which, int64_t lag);
        inline void check_difference(double w, double later, double earlier, int64_t observation,
                                     const char* which, int64_t lag)
        {
            if (!std::isfinite(w) && std::isfinite(later) && std::isfinite(earlier))
                refuse_difference(observation, which, lag);
        }

        // Forecasts of the d-times differenced series turned into forecasts of y itself:
        // each level is the previous forecast of that level plus the next level's forecast,
        // starting from the last value of each level of y.
        //   requires: 0 <= d < n; only y[n-d-1 .. n-1] is read
        //   ensures:  as many values as w_forecasts; with d = 0 they are w_forecasts
        std::vector<double> integrate(const std::vector<double>& w_forecasts, const double* y,
                                      int64_t n, int32_t d);
    }
}

#endif
