/*
 * Picks how many sine and cosine pairs each period gets by comparing AICc across trial fits. One
 * automatic search settles the differencing, p, q and the constant; the same request copy is then
 * switched to that fixed model and refitted for each set of terms that choose_fourier_pairs
 * proposes. The search has to come first, since every later score depends on the order it leaves
 * in that copy.
 */
#include "fourier_season.h"

#include "analysis/analyse_series.h"
#include "analysis/analysis_error.h"

#include <algorithm>
#include <limits>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // request with no season, no horizon and nothing kept: only the fit counts.
            analysis_request trial_base(const analysis_request& request, bool log)
            {
                analysis_request r = request;
                r.choose_season = false;
                r.period = 0;
                r.periods.clear();
                r.cycle_periods.clear();
                r.seasonal_diff = 0;
                r.deseason = deseason_method::none;
                // The series is passed on unlogged; this flag alone asks analyse_series for the
                // log.
                r.log = log;
                r.xreg = regressors();
                r.future = regressors();
                r.horizon = 0;
                r.levels.clear();
                r.keep_residuals = false;
                // The tighter limit wins, so a request with max_p = 0 still searches no AR terms.
                r.max_order.max_p = std::min(r.max_order.max_p, holdout_order.max_p);
                r.max_order.max_q = std::min(r.max_order.max_q, holdout_order.max_q);
                r.max_order.max_total = std::min(r.max_order.max_total, holdout_order.max_total);
                return r;
            }

            // The constant is recognised only by its coefficient's name, so these strings must
            // match those analyse_series reports; a mismatch would silently drop the constant from
            // the trials.
            bool has_coefficient(const analysis_result& a, const char* name)
            {
                for (const regression_coefficient& b : a.regression)
                    if (b.name == name)
                        return true;
                return false;
            }
        }

        fourier_choice choose_fourier_season(const double* y, int64_t m,
                                             const std::vector<double>& periods, bool log,
                                             const analysis_request& request,
                                             const index_runner& run_each)
        {
            analysis_request r = trial_base(request, log);
            for (double P : periods)
                r.fourier.push_back({P, 1});
            // One search, then fixed-order fits: a search per set would fit the holdout
            // search's dozen candidates at every trial, and the pairs take the seasonal
            // shape that the orders chase, so the order found at one pair ranks the sets.
            const analysis_result first = analyse_series(y, m, r, progress_callback(), run_each);
            r.automatic = false;
            // AICc values compare only between fits with equal differencing, so d stays fixed
            // across the sets.
            r.diff = first.diff;
            r.model = model_spec();
            r.model.p = first.fit.model.p;
            r.model.q = first.fit.model.q;
            r.model.mean = has_coefficient(first, "mean");
            r.model.drift = has_coefficient(first, "drift");
            // Each call overwrites the shared r, so the scoring calls must not overlap.
            return choose_fourier_pairs(periods, [&](const std::vector<fourier_term>& terms) {
                r.fourier = terms;
                try
                {
                    return analyse_series(y, m, r, progress_callback(), run_each).fit.aicc;
                }
                catch (const analysis_error&)
                {
                    // Infinity ranks a failed set behind any finite AICc; other exceptions still
                    // reach the caller.
                    return std::numeric_limits<double>::infinity();
                }
            });
        }
    }
}
