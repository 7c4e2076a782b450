#ifndef ARMAFIT_ANALYSIS_FORECAST_FIT_H
#define ARMAFIT_ANALYSIS_FORECAST_FIT_H

#include "analyse_series.h"
#include "fitted_model.h"
#include "prediction_intervals.h"
#include "seasonal/seasonal_adjustment.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The forecasts of a fit and what their intervals rest on.
        struct forecast_block
        {
            std::vector<double> forecast;         // of y itself (differencing undone)
            std::vector<double> psi;              // the psi-weights behind the intervals
            std::vector<interval_band> intervals; // one band per level
        };

        // Forecasts of y[n .. n+H-1] from fit, a model of w (y differenced d times, its
        // nw = n - d observations) whose residuals are e, integrated back to y, with their
        // intervals at levels.
        //   requires: e holds residual_count(p, q, nw) residuals of fit on w, on w's scale;
        //             H >= 1; each level in (0, 100)
        forecast_block forecast_fit(const fitted_model& fit, const double* w, int64_t nw,
                                    const double* e, const double* y, int64_t n, int32_t d,
                                    int64_t H, const std::vector<double>& levels);

        // The same where w is y after the seasonal transforms s (a as adjust gave them) and
        // then d differences: forecasts integrated back over d and the seasonal difference
        // exactly, intervals from the psi-weights of phi(B) (1 - B)^d (1 - B^S)^D against
        // theta(B), then the seasonal adjustment and the log undone on forecasts and bounds
        // alike (see restore).
        //   requires: as above, with nw = n - seasonal_lost(s) - d
        forecast_block forecast_fit(const fitted_model& fit, const double* w, int64_t nw,
                                    const double* e, const double* y, int64_t n, int32_t d,
                                    const seasonal_treatment& s, const adjusted_series& a, int64_t H,
                                    const std::vector<double>& levels);

        // The same from a finished analysis of y, without fitting again: bit for bit the
        // forecasts that analyse_series gives with horizon H and these levels.
        //   requires: r analysed the r.n observations y with keep_residuals; H >= 1; each
        //             level in (0, 100)
        //   throws:   analysis_error for a regression, whose forecasts need its future
        //             regressors (forecast_regression)
        forecast_block forecast_analysis(const analysis_result& r, const double* y, int64_t H,
                                         const std::vector<double>& levels);
    }
}

#endif
