#ifndef ARMAFIT_ANALYSIS_ANALYSE_SERIES_H
#define ARMAFIT_ANALYSIS_ANALYSE_SERIES_H

#include "analysis_warning.h"
#include "cancellation.h"
#include "criteria.h"
#include "fitted_model.h"
#include "ljung_box.h"
#include "model_spec.h"
#include "prediction_intervals.h"
#include "standard_errors.h"
#include "choice/automatic_search.h"
#include "likelihood/estimation_method.h"
#include "likelihood/regression_terms.h"
#include "seasonal/fourier_terms.h"
#include "choice/select_order.h"
#include "seasonal/seasonal_adjustment.h"
#include "seasonal/seasonal_choice.h"

#include <cstdint>
#include <string>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The highest AR or MA order that the front ends accept: the optimiser's working
        // storage grows with the square of the parameter count.
        const int32_t max_order = 1000;

        // The longest forecast an analysis makes: its arrays, a few per step, stay within
        // tens of megabytes.
        const int64_t max_horizon = 1000000;

        // The most differences an automatic search tries unless told otherwise.
        const int32_t max_diff_default = 2;

        // The fewest observations an automatic search takes (after any seasonal step).
        const int64_t min_automatic_length = 4;

        // What to do with one series.
        struct analysis_request
        {
            model_spec model;             // with select, only its deterministic terms count
            int32_t diff = 0;             // d: fit the series differenced d times (0 .. 2)
            // The season (see seasonal_treatment): S observations per cycle (0: none); log y
            // first, then D differences at lag S or the STL adjustment, then the d above.
            int32_t period = 0;
            // Several periods, ascending, for the MSTL adjustment, and period 0 (one period
            // goes in period: see seasonal_treatment).
            std::vector<int32_t> periods;
            // With choose_season, in place of period and periods where one is not whole:
            // the periods, ascending, that Fourier terms may take (see choose_seasons).
            std::vector<double> cycle_periods;
            int32_t seasonal_diff = 0;    // D, 0 or 1
            deseason_method deseason = deseason_method::none;
            bool log = false;             // forecasts are then medians: exp of log y's
            // With automatic and a period: whether there is a season, and then the seasonal
            // difference or the STL adjustment, and log or not, chosen (see
            // choose_season); the four fields above are then not read.
            bool choose_season = false;
            // css: the conditional fit of min_wrapper; ml, css-ml: the exact likelihood,
            // which also takes gaps (NaN observations) in the series.
            estimation_method method = estimation_method::css;
            bool scale = true;            // fit y * 2^-e with e from scale_exponent
            bool polish = true;           // refit from the result while it improves
            std::vector<double> start;    // empty: default_start; else one value per
                                          // parameter, in the series' own units
            bool select = false;          // fit every ARMA(p, q) up to (max_p, max_q)
            int32_t max_p = 0;
            int32_t max_q = 0;
            criterion rank_by = criterion::bic;
            bool allow_inadmissible = false;
            // Choose d (KPSS, up to max_diff), the constant (none, or a mean at d = 0 and a
            // drift at d = 1, as rank_by says) and the orders within max_order; model and
            // diff are then not read.
            bool automatic = false;
            int32_t max_diff = max_diff_default;
            order_limits max_order{5, 5, 5};
            search_kind search = search_kind::fast; // which candidates are fitted in full
            int64_t horizon = 0;          // forecasts of the H observations after the last
            std::vector<double> levels{80.0, 95.0}; // interval levels in percent
            bool keep_residuals = false;  // return the one-step residuals
            cancel_check cancel;          // empty: the analysis runs to its end
            // Regressors beside y. With any column here or in fourier, y_t = beta' x_t + eta_t
            // is fitted by the exact likelihood (method ml or css-ml), eta the ARIMA of the
            // request, and the mean and drift of model become two columns of the design.
            regressors xreg;              // rows = n; no columns: none
            regressors future;            // xreg's columns over the horizon: rows = horizon
            std::vector<fourier_term> fourier; // sine and cosine pairs, added after xreg
        };

        // The seasonal transforms that request asks for.
        seasonal_treatment seasonal_of(const analysis_request& request);

        // Everything found about one series.
        struct analysis_result
        {
            int64_t n = 0;           // observations given
            int64_t missing = 0;     // of them gaps (NaN), which only the exact fits take
            int32_t diff = 0;
            seasonal_treatment seasonal;  // the seasonal transforms applied before diff
            std::vector<double> last_cycle; // with the STL adjustment: the seasonal
                                            // component of the last period observations
            // With the MSTL adjustment: per period of seasonal (ascending), its seasonal
            // component over its last cycle, oldest first.
            std::vector<std::vector<double>> last_cycles;
            int64_t fitted_n = 0;    // n - S D - diff: the series that the model's terms
                                     // refer to
            int scale_exponent = 0;  // that series was fitted as w * 2^-scale_exponent
            fitted_model fit;        // the model fitted, or the best candidate
            standard_errors se;      // of fit.params, slot order
            ljung_box_test ljung_box; // of the residuals of observations p .. fitted_n - 1
            std::vector<double> forecast;        // of y itself (differencing undone)
            std::vector<interval_band> intervals; // one band per level
            std::vector<double> psi;             // the psi-weights behind the intervals
            // With keep_residuals: residuals[s] is the one-step residual of observation s of
            // the fitted series, s = 0 .. fitted_n - 1; those below first_residual are not
            // computed (the model takes them as zero), and observation s is
            // y[s + n - fitted_n], on the transformed scale.
            std::vector<double> residuals;
            int64_t first_residual = 0;
            bool selected = false;             // the order was selected: the fields below
            criterion rank_by = criterion::bic;
            int32_t max_p = 0;
            int32_t max_q = 0;
            std::vector<candidate> candidates; // in ranking order
            bool automatic = false;            // d, the constant and the order were chosen:
            automatic_choice choice;           // how
            bool season_chosen = false;        // the seasonal transforms were chosen:
            season_choice season;              // how
            std::vector<analysis_warning> warnings; // in the order found
            // With regressors: the coefficient of each column of the design, after the ARMA's
            // in fit.params' place: "mean" and "drift" first when the model has them, then
            // xreg's columns by name, then the Fourier columns (fourier_names).
            std::vector<regression_coefficient> regression;
        };

        // The result's account of y before any fit: its length and gaps, the d asked for and
        // the seasonal transforms of request that y's length keeps (kept_periods), a
        // period_dropped warning for each period left out.
        //   requires: y holds n doubles
        analysis_result unfitted_result(const double* y, int64_t n, const analysis_request& request);

        // The whole single-series pipeline: check the request, the seasonal transforms (log,
        // seasonal difference or STL adjustment), (automatic: choose d by KPSS tests),
        // difference, scale, fit (or select the order; automatic: over the
        // constant choices and max_order), polish, standard errors, root check, residuals
        // (computed once and shared by the Ljung-Box test, the forecasts and the result),
        // forecasts integrated back with their intervals. Uses no global state besides the
        // calling thread's own fit context, so threads may analyse different series at
        // once. The candidates of a selection are fitted through run_each (see
        // select_order), with the same result on any number of threads; request.cancel is
        // called before each of them, automatic or not. A request with regressors (xreg
        // columns or Fourier terms) is a regression with ARIMA errors: see
        // analyse_regression, and check_regression_request for what it refuses.
        //   requires: y holds n doubles
        //   throws:   analysis_error for a request it cannot carry out (a model with no
        //             fewer parameters and sigma than observations, see too_short_for; an
        //             automatic search instead cuts max_order to the series' length, see
        //             limits_for_length, and refuses fewer than 4 observations; a horizon
        //             beyond max_horizon, a seasonal request seasonal_fault refuses, a log
        //             of a value <= 0; with regressors what check_regression_request and
        //             regression_design_of refuse), before any fit; what request.cancel throws;
        //             std::bad_alloc when memory runs out
        analysis_result analyse_series(const double* y, int64_t n, const analysis_request& request,
                                       const progress_callback& progress = progress_callback(),
                                       const index_runner& run_each = index_runner());

        // The same result, bit for bit, for a series that may be scaled by 2^-e in place
        // while it is fitted, where that is exact both ways, so that no scaled copy stands
        // beside min_wrapper's own: one array of the series' size less at the peak.
        //   requires: y holds n doubles that nothing else reads during the call
        //   ensures:  y holds its own values again, bit for bit, when the call returns or
        //             throws
        //   throws:   as analyse_series
        analysis_result analyse_series_in_place(double* y, int64_t n,
                                                const analysis_request& request,
                                                const progress_callback& progress =
                                                    progress_callback(),
                                                const index_runner& run_each = index_runner());

        inline analysis_result analyse_series(const std::vector<double>& y,
                                              const analysis_request& request,
                                              const progress_callback& progress = progress_callback(),
                                              const index_runner& run_each = index_runner())
        {
            return analyse_series(y.data(), static_cast<int64_t>(y.size()), request, progress,
                                  run_each);
        }
    }
}

#endif
