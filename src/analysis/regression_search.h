#ifndef ARMAFIT_ANALYSIS_REGRESSION_SEARCH_H
#define ARMAFIT_ANALYSIS_REGRESSION_SEARCH_H

#include "analyse_series.h"
#include "regression_model.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // How many of the residual search's best orders are fitted with the regression.
        const int64_t regression_orders = screen_keep;

        struct regression_search_result
        {
            automatic_choice choice;           // d and the orders, from the residuals
            int32_t max_p = 0;                 // the orders searched
            int32_t max_q = 0;
            std::vector<candidate> candidates; // the regressions fitted, ranking order; their
                                               // common-sample measures are NaN (each is
                                               // judged on its own exact likelihood)
            regression_outcome best;
        };

        // The automatic search with regressors on b (y after the log, n values) and the
        // season's transforms s: e, the least-squares residuals of b on a constant, xreg and
        // extra, goes through the automatic search without regressors (analyse_series):
        // its KPSS tests choose d, and its ranking the orders. The first
        // regression_orders of those orders are then fitted as regressions with ARMA
        // errors, each without and with the constant that d + D leaves (a mean at 0, a
        // drift at 1), and ranked by request.rank_by of their exact likelihoods.
        //   requires: request passed the checks of analyse_regression, automatic
        //   throws:   analysis_error from the residuals' design (a rank-deficient design,
        //             naming the column), from the search, or the first candidate's when
        //             none can be fitted; std::bad_alloc; what request.cancel throws
        regression_search_result search_regression(const double* b, int64_t n,
                                                   const seasonal_treatment& s,
                                                   const regressors& extra,
                                                   const analysis_request& request,
                                                   const progress_callback& progress,
                                                   const index_runner& run_each);
    }
}

#endif
