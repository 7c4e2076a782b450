#ifndef ARMAFIT_ANALYSIS_FIT_MODEL_H
#define ARMAFIT_ANALYSIS_FIT_MODEL_H

#include "model_spec.h"
#include "likelihood/estimation_method.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // Where a fit's search began.
        enum class start_kind
        {
            default_start,   // default_start: zeros, the sample mean for the mean
            given,           // the caller's values
            hannan_rissanen, // regressions on a long autoregression's residuals
            nested,          // the fit one order smaller, a zero for the new coefficient
            least_squares,   // the screen's least-squares estimate
            conditional      // the polished conditional fit, for the exact likelihood
        };

        // "default", "given", "hannan_rissanen", "nested", "least_squares" or "conditional".
        const char* start_kind_name(start_kind kind);

        // The start that a fit of m from one labelled kind reports: kind, but default_start
        // for a model without parameters, whose one start (no values) no least-squares
        // step, regression or earlier fit has made.
        start_kind reported_start(const model_spec& m, start_kind kind);

        // One fitted model as min_wrapper reported it, after polishing.
        struct fit_result
        {
            model_spec model;
            std::vector<double> params; // the k fitted values, slot order
            double sigma = 0.0;
            double value = 0.0;         // neg_log_likelihood at params
            int refits = 0;             // refits after the first fit
            int newton_steps = 0;       // Newton steps kept after the refits
            bool searched = false;      // false: no search ran (k = 0, or a start that is
                                        // NaN, infinite or outside +-1e102), params = start
            int starts = 1;             // searches run from different starts, the best kept
            start_kind start = start_kind::default_start; // the start of the one kept
            std::vector<double> start_values; // that start, slot order
            estimation_method method = estimation_method::css;
            int64_t observed = 0;       // values the likelihood counts (0: all n)
        };

        // The most refits that polishing runs.
        const int max_refits = 3;

        // Whether min_wrapper searches from start: k >= 1 and every value in [-1e102, 1e102]
        // (a NaN fails the test). Otherwise it reports the objective at the start.
        bool start_is_searched(const std::vector<double>& start);

        // Fits m to y[0 .. n-1] through min_wrapper from start; with polish, refits from its
        // own result while the objective value decreases, at most max_refits times, keeps
        // the best, and closes the last gap that the search leaves with newton_refine
        // (sigma and value then from one evaluation at the refined parameters). A start
        // that is not searched is only evaluated, and would be again by its refit: that
        // refit counts (refits = 1) without a second call. Without polish exactly one
        // min_wrapper call. Before each refit and the Newton steps it calls check_cancel.
        //   requires: start holds free_parameters(m) values, 1 <= n <= INT32_MAX
        //   ensures:  value is never above that of the best refit (so of the first fit) by
        //             more than the objective's rounding, 1e-12 relative
        //   throws:   std::bad_alloc when min_wrapper could not fit (memory ran out); what
        //             check_cancel throws
        fit_result fit_model(const model_spec& m, const double* y, int64_t n,
                             const std::vector<double>& start, bool polish);

        // fit_model without polish: exactly one min_wrapper call from start.
        //   requires: as fit_model
        //   throws:   std::bad_alloc when min_wrapper could not fit
        fit_result fit_model_once(const model_spec& m, const double* y, int64_t n,
                                  const std::vector<double>& start);

        // The polish of fit_model applied to first, a fit_model_once of m to y, so that
        // polish_fit(m, y, n, fit_model_once(m, y, n, s)) is fit_model(m, y, n, s, true)
        // bit for bit; a caller can look at the first fit before paying for the polish.
        //   requires: first came from fit_model_once(m, y, n, ...)
        //   throws:   as fit_model
        fit_result polish_fit(const model_spec& m, const double* y, int64_t n, fit_result first);
    }
}

#endif
