#ifndef ARMAFIT_ANALYSIS_SEASONAL_SEASONAL_DIFFERENCING_H
#define ARMAFIT_ANALYSIS_SEASONAL_SEASONAL_DIFFERENCING_H

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The highest seasonal difference order accepted.
        const int32_t max_seasonal_diff = 1;

        // y differenced D times at lag S: u[s] = y[s+S] - y[s], applied D times; n - S D
        // values.
        //   requires: S >= 1, D >= 0, S D < n
        //   throws:   analysis_error from check_difference when a difference of two finite
        //             values overflows
        std::vector<double> seasonal_difference(const double* y, int64_t n, int32_t S, int32_t D);

        // Forecasts of the D-times seasonally differenced series turned into forecasts of y:
        // each level's forecast at step h is the next level's plus that level's value S
        // steps before (an observation, or an earlier forecast), from the most differenced
        // level down to y.
        //   requires: S >= 1, D >= 0, S D < n; only y[n - S (D + 1) ..] that exist are read
        //   ensures:  as many values as u_forecasts; with D = 0 they are u_forecasts
        std::vector<double> seasonal_integrate(const std::vector<double>& u_forecasts,
                                               const double* y, int64_t n, int32_t S, int32_t D);
    }
}

#endif
