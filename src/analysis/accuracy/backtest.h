#ifndef ARMAFIT_ANALYSIS_BACKTEST_H
#define ARMAFIT_ANALYSIS_BACKTEST_H

#include "analysis/accuracy_measures.h"

#include "analysis/analyse_series.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // Where the forecasts of a backtest start and how far they reach. A holdout is one
        // origin.
        struct backtest_plan
        {
            int64_t horizon = 1;  // H: forecasts from each origin
            int64_t origins = 1;  // K
            int64_t step = 1;     // S: observations between two origins
            int32_t period = 1;   // the lag of the naive forecast that scales MASE
        };

        // One origin: the fit to the first train_n observations and its forecasts of the
        // next H, which analysis.forecast and analysis.intervals hold.
        struct backtest_origin
        {
            int64_t train_n = 0;
            std::vector<double> actual;  // y[train_n .. train_n + H - 1]
            double scale = 0.0;          // naive_scale of the training part
            analysis_result analysis;
            // The scoring's own, after the analysis' warnings: MASE is undefined where scale
            // is 0 (or, with gaps, NaN).
            std::vector<analysis_warning> warnings;
        };

        struct backtest_result
        {
            int64_t n = 0;
            backtest_plan plan;
            std::vector<backtest_origin> origins;     // oldest first: train_n increases by S
            std::vector<accuracy_measures> by_horizon; // [h - 1]: the K forecasts h steps ahead
            accuracy_measures pooled;                 // all K H forecasts
        };

        // The plan of H forecasts from each of K origins S apart under request: MASE scaled
        // by the seasonal naive forecast's error when the request has a period, else by the
        // naive one's.
        //   ensures: period is request.period when that is above 1, else 1
        backtest_plan plan_for(const analysis_request& request, int64_t horizon, int64_t origins,
                               int64_t step);

        // The first observation after the training part of each origin, oldest first:
        // n - H - (K - 1) S, ..., n - H - S, n - H.
        //   requires: plan is valid for n (see check_backtest)
        std::vector<int64_t> training_lengths(int64_t n, const backtest_plan& plan);

        // Refuses a plan that n observations cannot carry out under request: H, K, S or the
        // period below 1, H beyond max_horizon, or a first training part too short for the
        // request's (largest) model, for the automatic search's 4 observations, or for one
        // naive forecast error; regressors (request.xreg) other than one row per
        // observation, or given beside future rows.
        //   throws: analysis_error saying which
        void check_backtest(int64_t n, const analysis_request& request, const backtest_plan& plan);

        // A rolling-origin backtest: for each origin analyse_series on the training part
        // with request (horizon set to H; every other option, automatic or not, applies
        // afresh at each origin), so origin k's forecasts are bit for bit those of
        // analysing y[0 .. train_n - 1] alone, with regressors the first train_n rows of
        // request.xreg and the next H as their future; then the forecasts scored against the actuals
        // per horizon and pooled, in order of origin, then of h, at y's exact power-of-two
        // scale (exact_scale_exponent) and given back in y's units. An origin whose naive
        // scale is not positive gets a mase_undefined warning. The origins go through
        // run_each, each wholly on one thread, and so do the candidates of each origin's
        // selection: the result is the same on any number of threads.
        //   requires: y holds n doubles; run_each takes calls from inside its own bodies
        //             (parallel_for does)
        //   throws:   analysis_error from check_backtest, or for an observation that is not
        //             finite, before any fit; otherwise what analyse_series throws (for
        //             the oldest origin whose analysis threw)
        backtest_result backtest(const double* y, int64_t n, const analysis_request& request,
                                 const backtest_plan& plan,
                                 const index_runner& run_each = index_runner());
    }
}

#endif
