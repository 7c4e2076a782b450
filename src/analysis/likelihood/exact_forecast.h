#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_EXACT_FORECAST_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_EXACT_FORECAST_H

#include "analysis/model_spec.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // Forecasts and their error variances.
        struct exact_forecast_block
        {
            std::vector<double> mean;     // H values
            std::vector<double> variance; // H values, in the series' units squared
            std::vector<double> spread;   // sigma sqrt(variance / sigma^2): the standard
                                          // deviations, finite where the variance
                                          // overflows (a series near 1e300)
        };

        // The forecasts of b[nb .. nb+H-1] and their exact variances under model m (params
        // in slot order, innovations' standard deviation sigma) fitted to w = delta(B) b,
        // delta(B) = (1 - B)^d (1 - B^S)^D, by the exact likelihood: the conditional mean
        // and variance given every observed value of w, with the levels of b that the
        // integration needs known. NaN in b is a gap; the forecast starts from the last
        // time at which the d + S D values of b before it are all observed, and the
        // filter's state there, so a gap at the end is forecast across.
        //   requires: params holds free_parameters(m) values; d >= 0; D in {0, 1}, S >= 1
        //             when D = 1; nb > d + S D; H >= 1
        //   ensures:  every value NaN when the AR part is not stationary or no window of
        //             d + S D observed levels exists
        exact_forecast_block exact_forecast(const model_spec& m, const double* params,
                                            double sigma, const double* b, int64_t nb, int32_t d,
                                            int32_t S, int32_t D, int64_t H);
    }
}

#endif
