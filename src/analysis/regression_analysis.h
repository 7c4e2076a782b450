#ifndef ARMAFIT_ANALYSIS_REGRESSION_ANALYSIS_H
#define ARMAFIT_ANALYSIS_REGRESSION_ANALYSIS_H

#include "analyse_series.h"
#include "forecast_fit.h"

#include <cstdint>

namespace armafit
{
    namespace analysis
    {
        // Whether request fits a regression: it has xreg columns or Fourier terms.
        bool has_regressors(const analysis_request& request);

        // Refuses what a regression cannot take, naming it: the conditional fit (css), a
        // quadratic trend, an order selection, a season to
        // be chosen, Fourier terms fourier_fault refuses, regressors check_regressors refuses, and
        // future rows that are not xreg's columns (same names, same order) over exactly
        // the horizon with finite values (no horizon takes no rows).
        //   requires: y holds n doubles
        //   throws:   analysis_error saying what is wrong
        void check_regression_request(const double* y, int64_t n, const analysis_request& request);

        // request as the ARMA part sees it, for the checks that the ARMA of a regression
        // shares with any fit: no mean or drift (they are columns), no regressors.
        analysis_request arma_part_of(const analysis_request& request);

        // analyse_series with regressors: y_t = beta' x_t + eta_t, x_t the constant columns
        // (constant_columns_of), xreg's and the Fourier terms', eta the ARIMA of the
        // request, fitted by the exact likelihood with beta concentrated out (fit_regression)
        // on y after the log, less its seasons under an STL or MSTL adjustment, differenced
        // with x alike; forecasts by regression_forecast from request.future, the seasons'
        // last cycles added back and the bounds widened as restore does. fit holds the ARMA part (no constant terms) with criteria
        // that count beta too, se its standard errors (regression_standard_errors), and
        // regression beta with its standard errors, by column name. automatic chooses d by
        // KPSS tests of the least-squares residuals of y on the columns, then the orders
        // (see search_regression).
        //   requires: check_regression_request and the common checks of arma_part_of passed
        //   throws:   analysis_error from regression_design_of (a rank-deficient design,
        //             naming the column; too few observed values); std::bad_alloc; what
        //             request.cancel throws
        analysis_result analyse_regression(const double* y, int64_t n,
                                           const analysis_request& request,
                                           const progress_callback& progress,
                                           const index_runner& run_each);

        // The forecasts of r, an analyse_series of the r.n observations y with regressors
        // xreg and fourier, over future's H rows, without fitting again: bit for bit those
        // that analyse_series gives with that future, horizon H and these levels (it makes
        // them here). The constant columns are read from r.regression's first names.
        //   requires: H >= 1; each level in (0, 100)
        //   throws:   analysis_error when future is not xreg's columns over H rows with finite
        //             values, or r's coefficients are not those of xreg and fourier
        forecast_block forecast_regression(const analysis_result& r, const double* y,
                                           const regressors& xreg,
                                           const std::vector<fourier_term>& fourier,
                                           const regressors& future, int64_t H,
                                           const std::vector<double>& levels);
    }
}

#endif
