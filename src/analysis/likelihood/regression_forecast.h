#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_REGRESSION_FORECAST_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_REGRESSION_FORECAST_H

#include "analysis/model_spec.h"
#include "exact_forecast.h"
#include "regression_terms.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The forecasts of y[nb .. nb+H-1] under y_t = beta' x_t + eta_t, eta the ARIMA of m
        // (params ar then ma, sigma) with differencing d, S, D: beta' x_(nb+h) from the
        // future rows plus exact_forecast of eta = y - X beta (NaN at y's gaps), with its
        // variance and spread. beta is taken as known: its own uncertainty is not in the
        // variance.
        //   requires: params holds p + q values; beta x.columns values; the differencing as
        //             exact_forecast requires; future.rows = H >= 1
        //   ensures:  every value NaN where exact_forecast gives NaN
        //   throws:   analysis_error from check_regressors on x; when future's columns or
        //             value count differ from x's, or a future value is not finite, naming
        //             the column and row; when m has a mean, drift or quadratic term
        exact_forecast_block regression_forecast(const model_spec& m, const double* params,
                                                 double sigma, const std::vector<double>& beta,
                                                 const double* y, int64_t nb,
                                                 const regressors& x, const regressors& future,
                                                 int32_t d, int32_t S, int32_t D);
    }
}

#endif
