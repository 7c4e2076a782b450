#include "select_order.h"

#include "analysis/likelihood/ml_fit.h"

#include "fit_from_starts.h"
#include "hannan_rissanen.h"
#include "least_squares_refine.h"
#include "run_after_nested.h"

#include "analysis/analysis_error.h"
#include "analysis/cancellation.h"
#include "analysis/default_start.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace armafit
{
    namespace analysis
    {
        std::vector<model_spec> candidate_models(const std::vector<model_spec>& term_sets,
                                                 const order_limits& limits)
        {
            std::vector<model_spec> models;
            for (const model_spec& terms : term_sets)
                for (int32_t p = 0; p <= limits.max_p; ++p)
                    for (int32_t q = 0; q <= limits.max_q; ++q)
                        if (p + q <= limits.max_total)
                        {
                            model_spec m = terms;
                            m.p = p;
                            m.q = q;
                            models.push_back(m);
                        }
            return models;
        }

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

        int64_t candidate_count(const order_limits& limits)
        {
            int64_t count = 0;
            for (int32_t p = 0; p <= limits.max_p; ++p)
                for (int32_t q = 0; q <= limits.max_q; ++q)
                    count += p + q <= limits.max_total ? 1 : 0;
            return count;
        }

        std::vector<candidate> select_order(const std::vector<model_spec>& term_sets,
                                            const order_limits& limits, const double* y,
                                            int64_t n, int e, bool polish, criterion rank_by,
                                            bool allow_inadmissible,
                                            std::vector<analysis_warning>& warnings,
                                            const progress_callback& progress,
                                            const index_runner& run_each, start_choice choice,
                                            partial_selection* partial,
                                            estimation_method method)
        {
            const std::vector<model_spec> models = candidate_models(term_sets, limits);
            const int64_t count = static_cast<int64_t>(models.size());
            auto wanted = [&](int64_t i) { return !partial || partial->fit_only[static_cast<size_t>(i)]; };
            int64_t total = 0;
            for (int64_t i = 0; i < count; ++i)
                total += wanted(i) ? 1 : 0;
            const int64_t per_set = candidate_count(limits);
            std::vector<candidate> all(static_cast<size_t>(count));
            std::vector<fit_result> fits(static_cast<size_t>(count)); // on the fitted scale
            // Under admissible_first only an admissible fit lends its parameters as a start.
            std::vector<char> lends(static_cast<size_t>(count), 0);
            // The index of ARMA(p, q) in the term set of candidate `base`'s, or -1 (also
            // when it is not fitted).
            auto index_of = [&](int64_t base, int32_t p, int32_t q) -> int64_t {
                if (p < 0 || q < 0)
                    return -1;
                const int64_t set_start = base / per_set * per_set;
                for (int64_t j = set_start; j < set_start + per_set; ++j)
                    if (models[static_cast<size_t>(j)].p == p && models[static_cast<size_t>(j)].q == q)
                        return wanted(j) ? j : -1;
                return -1;
            };
            std::mutex progress_lock;
            int64_t done = 0;
            long_autoregressions shared;
            // Candidate i from default_start, hannan_rissanen_start, under lowest_objective the
            // least-squares end from those, and the nested start.
            auto fit_from_own_starts = [&](int64_t i, const std::function<void()>& wait) {
                const model_spec& m = models[static_cast<size_t>(i)];
                const bool filter = choice != start_choice::lowest_objective;
                std::vector<labelled_start> starts{{start_kind::default_start, default_start(m, y, n)}};
                std::vector<labelled_start> after_wait;
                std::vector<double> hr = hannan_rissanen_start(m, y, n, shared);
                if (!hr.empty())
                    (filter ? after_wait : starts).push_back({start_kind::hannan_rissanen, hr});
                // Ranking every candidate asks for its lowest objective wherever it lies; a
                // search from the far side of the unit circle as a rule stops short of it,
                // the least-squares steps from the regression estimate seldom do.
                if (!filter)
                {
                    refined_point r = least_squares_refine(m, y, n, starts.front().values);
                    if (!hr.empty())
                    {
                        const refined_point from_hr = least_squares_refine(m, y, n, hr);
                        if (from_hr.value < r.value || std::isnan(r.value))
                            r = from_hr;
                    }
                    starts.push_back({start_kind::least_squares, r.params});
                }
                // The lower of the two smaller fits; under the admissible rules, of those that
                // lend. Asked for last, so that the other starts run while they are fitted.
                const later_starts nested_one = [&]() {
                    wait();
                    int64_t nested = -1;
                    int64_t smaller = 0;
                    for (int64_t j : {index_of(i, m.p - 1, m.q), index_of(i, m.p, m.q - 1)})
                    {
                        smaller += j >= 0 ? 1 : 0;
                        if (j >= 0 && (!filter || lends[static_cast<size_t>(j)]) &&
                            (nested < 0 || fits[static_cast<size_t>(j)].value <
                                               fits[static_cast<size_t>(nested)].value))
                            nested = j;
                    }
                    // Under admissible_first, where no smaller fit is admissible the larger
                    // model's optimum lies outside as a rule: the default start alone.
                    if (choice == start_choice::admissible_first && smaller > 0 && nested < 0 &&
                        m.p + m.q >= 2)
                        return std::vector<labelled_start>();
                    std::vector<labelled_start> more = after_wait;
                    if (nested >= 0 && lends[static_cast<size_t>(nested)])
                    {
                        const fit_result& smaller_fit = fits[static_cast<size_t>(nested)];
                        more.push_back({start_kind::nested,
                                        nested_start(smaller_fit.model, smaller_fit.params, m)});
                    }
                    return more;
                };
                return fit_from_starts(m, y, n, starts, polish, choice, nested_one);
            };
            // Candidate i fitted by the exact likelihood from start, scored by its criterion.
            auto fit_exactly = [&](int64_t i, const std::vector<double>& start, start_kind kind) {
                const model_spec& m = models[static_cast<size_t>(i)];
                fit_result x = fit_exact(m, y, n, start);
                x.method = method;
                x.start = reported_start(m, kind);
                candidate& c = all[static_cast<size_t>(i)];
                c.fit = on_original_scale(x, x.observed, e);
                c.score = rank_by == criterion::aic    ? c.fit.aic
                          : rank_by == criterion::aicc ? c.fit.aicc
                                                       : c.fit.bic;
                return x;
            };
            auto fit_candidate = [&](int64_t i, const std::function<void()>& wait) {
                if (!wanted(i))
                    return;
                const model_spec& m = models[static_cast<size_t>(i)];
                candidate& c = all[static_cast<size_t>(i)];
                // The screen's estimate is a conditional least-squares point already: an
                // exact fit starts from it directly.
                const bool exact_from_screen = partial && is_exact(method);
                const bool from_default = method == estimation_method::ml;
                fit_result f;
                if (exact_from_screen)
                    f = fit_exactly(i, from_default ? observed_default_start(m, y, n)
                                                    : partial->screened[static_cast<size_t>(i)],
                                    from_default ? start_kind::default_start
                                                 : start_kind::least_squares);
                else
                    f = partial ? fit_from_starts(m, y, n, {{start_kind::least_squares,
                                                             partial->screened[static_cast<size_t>(i)]}},
                                                  polish, choice)
                                : fit_from_own_starts(i, wait);
                fits[static_cast<size_t>(i)] = f;
                lends[static_cast<size_t>(i)] =
                    f.searched && (choice == start_choice::lowest_objective ||
                                   admissible(check_roots(m, f.params)));
                std::vector<double> e_array(static_cast<size_t>(residual_count(m.p, m.q, n)));
                evaluate(m.p, m.q, y, n, model_coefficients(m, f.params.data()), e_array.data());
                c.common = judge_on_common_sample(e_array.data(), residual_offset(m.p, m.q), n,
                                                  limits.max_p, free_parameters(m), e);
                if (!is_exact(method))
                {
                    c.fit = on_original_scale(f, n, e);
                    c.score = criterion_value(c.common, rank_by);
                }
                else if (!exact_from_screen)
                    // The conditional fit, f, is the start of the exact one.
                    fit_exactly(i, from_default ? observed_default_start(m, y, n) : f.params,
                                from_default ? start_kind::default_start
                                             : start_kind::conditional);
                c.estimable = !std::isnan(c.score);
                if (progress)
                {
                    std::lock_guard<std::mutex> hold(progress_lock);
                    progress(++done, total);
                }
            };
            run_after_nested(count, [&](int64_t i) {
                const model_spec& m = models[static_cast<size_t>(i)];
                std::vector<int64_t> lenders;
                for (int64_t j : {index_of(i, m.p - 1, m.q), index_of(i, m.p, m.q - 1)})
                    if (j >= 0)
                        lenders.push_back(j);
                return lenders;
            }, fit_candidate, run_each);
            if (partial)
            {
                std::vector<candidate> fitted;
                for (int64_t i = 0; i < count; ++i)
                    if (wanted(i))
                        fitted.push_back(std::move(all[static_cast<size_t>(i)]));
                all = std::move(fitted);
            }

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
            std::stable_sort(all.begin(), all.end(), [&](const candidate& a, const candidate& b) {
                if (group(a) != group(b))
                    return group(a) < group(b);
                if (!a.estimable)
                    return false;
                return a.score < b.score;
            });
            int64_t rank = 0;
            for (candidate& c : all)
                if (c.ranked)
                    c.rank = ++rank;
            return all;
        }
    }
}
