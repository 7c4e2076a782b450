#ifndef ARMAFIT_ANALYSIS_DIFFERENCING_H
#define ARMAFIT_ANALYSIS_DIFFERENCING_H

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The highest difference order accepted.
        const int32_t max_diff = 2;

        // y differenced d times: w[s] = y[s+1] - y[s], applied d times; n - d values.
        //   requires: 0 <= d < n
        std::vector<double> difference(const double* y, int64_t n, int32_t d);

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
