/*
 * Fits every ARMA order pair up to (P, Q), scores each on the same stretch of observations and
 * sorts the results into a ranking. The limits check is meant to run first, since the selection
 * itself doesn't repeat it. Each fit writes only its own slot of a vector sized beforehand, so the
 * fits can run on several threads; the progress count is the one thing they share under a lock.
 * Admissibility, warnings, sorting and ranks follow only once all fits are back, because whether
 * an inadmissible model is ranked depends on the whole set.
 */
#include "select_order.h"

#include "analysis_error.h"
#include "default_start.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace armafit
{
    namespace analysis
    {
        // Takes P and Q as the largest candidate, since it has the most parameters and P fixes
        // where the common sample starts. With 5 parameters including sigma and P = 2, n = 7
        // leaves 5 common residuals and throws, while n = 8 leaves 6 and passes. For P >= 0 the
        // second test is the stricter one; the first gives a plainer message when even the full
        // series is too short.
        void check_selection_limits(const model_spec& terms, int32_t P, int32_t Q, int64_t n)
        {
            model_spec largest = terms;
            largest.p = P;
            largest.q = Q;
            const int64_t parameters = free_parameters(largest) + 1;
            const std::string what = "order selection up to " + model_name(largest) + ": ";
            if (parameters >= n)
                throw analysis_error(what + "its largest candidate has " +
                                     std::to_string(parameters) +
                                     " parameters with sigma, too many for " +
                                     std::to_string(n) + " observations (n must exceed them)");
            const int64_t common = n - P;
            if (parameters >= common)
                throw analysis_error(what + "the common sample (observations " +
                                     std::to_string(P) + " .. " + std::to_string(n - 1) +
                                     ") has " + std::to_string(common) +
                                     " residuals, too few for the largest candidate's " +
                                     std::to_string(parameters) + " parameters with sigma");
        }

        std::vector<candidate> select_order(const model_spec& terms, int32_t P, int32_t Q,
                                            const double* y, int64_t n, int e, bool polish,
                                            criterion rank_by, bool allow_inadmissible,
                                            std::vector<analysis_warning>& warnings,
                                            const progress_callback& progress,
                                            const index_runner& run_each)
        {
            // Widened before the 1 is added, so an order at the top of int32_t cannot overflow. P
            // = 2, Q = 1 gives 3 * 2 = 6 candidates, and i = 3 is then ARMA(1, 1).
            const int64_t total = (int64_t{P} + 1) * (int64_t{Q} + 1);
            std::vector<candidate> all(static_cast<size_t>(total));
            std::mutex progress_lock;
            int64_t done = 0;
            // Candidate i is ARMA(i / (Q + 1), i % (Q + 1)): the order p, then q.
            auto fit_candidate = [&](int64_t i) {
                model_spec m = terms;
                m.p = static_cast<int32_t>(i / (int64_t{Q} + 1));
                m.q = static_cast<int32_t>(i % (int64_t{Q} + 1));
                const fit_result f = fit_model(m, y, n, default_start(m, y, n), polish);
                // The residuals are computed afresh from y as fitted, before the fit is put back
                // on the original scale. Their number depends on p and q, so the offset goes along
                // with them to the common-sample judgement.
                std::vector<double> e_array(static_cast<size_t>(residual_count(m.p, m.q, n)));
                evaluate(m.p, m.q, y, n, model_coefficients(m, f.params.data()), e_array.data());
                // No lock is needed here: each i has its own element and the vector never grows
                // during the fits.
                candidate& c = all[static_cast<size_t>(i)];
                c.fit = on_original_scale(f, n, e);
                c.common = judge_on_common_sample(e_array.data(), residual_offset(m.p, m.q), n, P,
                                                  free_parameters(m), e);
                c.score = rank_by == criterion::aic ? c.common.aic : c.common.bic;
                c.estimable = !std::isnan(c.score);
                if (progress)
                {
                    // The increment and the call share the lock, so the counts reported run 1, 2,
                    // ... total without gaps or swaps, whichever candidate finishes first.
                    std::lock_guard<std::mutex> hold(progress_lock);
                    progress(++done, total);
                }
            };
            if (run_each)
                run_each(total, fit_candidate);
            else
                for (int64_t i = 0; i < total; ++i)
                    fit_candidate(i);

            // Both flags need the complete set, so they are settled before any candidate is marked
            // as ranked.
            bool any_admissible = false, any_estimable = false;
            for (const candidate& c : all)
            {
                any_estimable = any_estimable || c.estimable;
                any_admissible = any_admissible || (c.estimable && admissible(c.fit.roots));
            }
            if (!any_estimable)
                throw analysis_error("order selection: no candidate could be estimated (every " +
                                     std::string(criterion_name(rank_by)) +
                                     " on the common sample is not a number)");
            if (!any_admissible && !allow_inadmissible)
                warnings.push_back({warning_kind::none_admissible,
                                    "no candidate is admissible (each has an AR or MA root of "
                                    "modulus below 1.01); the inadmissible ones are ranked"});
            // An inadmissible candidate is ranked in two cases: the caller allows it, or no
            // estimable candidate is admissible. One that is not estimable is never ranked.
            for (candidate& c : all)
                c.ranked = c.estimable && (allow_inadmissible || !any_admissible ||
                                           admissible(c.fit.roots));
            for (const candidate& c : all)
                if (!c.estimable)
                    warnings.push_back({warning_kind::candidate_not_estimable,
                                        model_name(c.fit.model) +
                                            " could not be estimated (its criterion is not a "
                                            "number); left out of the ranking"});

            // Ranked first, then the estimable inadmissible ones, then the rest; each group
            // by score, ties (and NaN) in the order of fitting.
            auto group = [](const candidate& c) { return c.ranked ? 0 : (c.estimable ? 1 : 2); };
            // The group is compared first, so NaN scores, all in the last group, never reach the
            // score comparison. There they count as equal, which keeps the ordering consistent as
            // the sort requires, and stability preserves their fitting order.
            std::stable_sort(all.begin(), all.end(), [&](const candidate& a, const candidate& b) {
                if (group(a) != group(b))
                    return group(a) < group(b);
                if (!a.estimable)
                    return false;
                return a.score < b.score;
            });
            // Ranks are given after the sort, so they follow the final order; tied scores still
            // get distinct, consecutive ranks.
            int64_t rank = 0;
            for (candidate& c : all)
                if (c.ranked)
                    c.rank = ++rank;
            return all;
        }
    }
}
