/*
 * Fits ARMA(p, q) candidates up to the order limits for each set of terms, and sorts them by an
 * information criterion. select_order calls fit_selection, which lays the candidates out set by
 * set and runs fit_candidate on them through run_after_nested, then rank_candidates, which flags,
 * sorts and numbers the results. The fits share one selection object: a candidate writes its own
 * slots of all, fits and lends, and may read those of the models one AR or one MA order smaller
 * once it has waited for them. check_selection_limits stands apart and throws where the series is
 * too short for the largest orders.
 */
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
#include <utility>

namespace armafit
{
    namespace analysis
    {
        // The models of one term set stay together, p rising outside and q inside, so ARMA(p - 1,
        // q) and ARMA(p, q - 1) come before ARMA(p, q), as run_after_nested requires of what a
        // body waits for. With max_p = 2, max_q = 2 and max_total = 3 a set has 8 models; ARMA(1,
        // 1) is at 4, its smaller ones at 1 and 3.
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

        // Sigma counts as one parameter more than free_parameters gives. With P >= 0 the second
        // test is the stricter one: for n = 20, P = 5 and 14 free parameters, 15 is below 20 but
        // not below the 15 common residuals, so it throws.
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

        // Must apply the same condition as candidate_models, since fit_selection uses the count as
        // the stride between term sets.
        int64_t candidate_count(const order_limits& limits)
        {
            int64_t count = 0;
            for (int32_t p = 0; p <= limits.max_p; ++p)
                for (int32_t q = 0; q <= limits.max_q; ++q)
                    count += p + q <= limits.max_total ? 1 : 0;
            return count;
        }

        namespace
        {
            // What select_order's fits share: its arguments, the candidates, and each one's
            // fit as it ends.
            struct selection
            {
                // The series, the partial selection, the limits and the callback are held by
                // pointer or reference, so they must outlive this object; fit_selection keeps it
                // local to its own call.
                selection(std::vector<model_spec> models_, const double* y_, int64_t n_, int e_,
                          bool polish_, criterion rank_by_, start_choice choice_,
                          const partial_selection* partial_, estimation_method method_,
                          const order_limits& limits_, const progress_callback& progress_)
                    : models(std::move(models_)), y(y_), n(n_), e(e_), polish(polish_),
                      rank_by(rank_by_), choice(choice_), partial(partial_), method(method_),
                      limits(limits_), progress(progress_)
                {
                }

                const std::vector<model_spec> models;
                const double* y;
                int64_t n;
                int e;
                bool polish;
                criterion rank_by;
                start_choice choice;
                const partial_selection* partial;
                estimation_method method;
                const order_limits& limits;
                const progress_callback& progress;
                // Models per term set; index_of divides by it, so it is set before the first fit
                // starts.
                int64_t per_set = 0;
                int64_t total = 0; // candidates to fit
                // all, fits and lends have one slot per model and are sized before the fits start.
                // They must not be resized after that, as bodies on other threads hold references
                // into them.
                std::vector<candidate> all;
                std::vector<fit_result> fits; // on the fitted scale
                // Under admissible_first only an admissible fit lends its parameters as a start.
                std::vector<char> lends;
                long_autoregressions shared;
                // Guards done and the call of progress.
                std::mutex progress_lock;
                int64_t done = 0;
            };

            bool wanted(const selection& s, int64_t i)
            {
                // fit_only is indexed as models is, unwanted ones included, so it needs an entry
                // for each model.
                return !s.partial || s.partial->fit_only[static_cast<size_t>(i)];
            }

            // The index of ARMA(p, q) in the term set of candidate `base`'s, or -1 (also when
            // it is not fitted).
            int64_t index_of(const selection& s, int64_t base, int32_t p, int32_t q)
            {
                // A model with p = 0 or q = 0 asks for order -1 here.
                if (p < 0 || q < 0)
                    return -1;
                // Integer division finds the first model of base's own set: with 8 per set, base
                // 11 gives 11 / 8 * 8 = 8, and 8 .. 15 are searched. A model with other terms is
                // thus never taken for a smaller one.
                const int64_t set_start = base / s.per_set * s.per_set;
                for (int64_t j = set_start; j < set_start + s.per_set; ++j)
                    if (s.models[static_cast<size_t>(j)].p == p && s.models[static_cast<size_t>(j)].q == q)
                        return wanted(s, j) ? j : -1;
                return -1;
            }

            // The starts of candidate i that wait for its smaller fits: the lower of the two;
            // under the admissible rules, of those that lend. after_wait goes first.
            std::vector<labelled_start> nested_starts(const selection& s, int64_t i,
                                                      const std::vector<labelled_start>& after_wait)
            {
                const model_spec& m = s.models[static_cast<size_t>(i)];
                const bool filter = s.choice != start_choice::lowest_objective;
                int64_t nested = -1;
                // Counts the smaller models that are fitted, whether they lend or not. Under
                // admissible_first, ARMA(2, 1) with two fitted neighbours that do not lend has
                // smaller = 2 and nested = -1, and gets no further start; with neither neighbour
                // fitted smaller is 0, and after_wait is still used.
                int64_t smaller = 0;
                // The same two neighbours as fit_selection names to run_after_nested. Their slots
                // can be read without a lock because wait has seen their flags under its mutex,
                // after the writes.
                for (int64_t j : {index_of(s, i, m.p - 1, m.q), index_of(s, i, m.p, m.q - 1)})
                {
                    smaller += j >= 0 ? 1 : 0;
                    // The comparison is strict, so on equal values the model with one AR term
                    // less, looked at first, is kept.
                    if (j >= 0 && (!filter || s.lends[static_cast<size_t>(j)]) &&
                        (nested < 0 || s.fits[static_cast<size_t>(j)].value <
                                           s.fits[static_cast<size_t>(nested)].value))
                        nested = j;
                }
                // Under admissible_first, where no smaller fit is admissible the larger
                // model's optimum lies outside as a rule: the default start alone.
                if (s.choice == start_choice::admissible_first && smaller > 0 && nested < 0 &&
                    m.p + m.q >= 2)
                    return std::vector<labelled_start>();
                std::vector<labelled_start> more = after_wait;
                // A smaller fit that ended in an exception still has lends at 0, so its parameters
                // are not extended. Under lowest_objective the choice above does not look at
                // lends, so this test is what keeps out a fit that was not searched.
                if (nested >= 0 && s.lends[static_cast<size_t>(nested)])
                {
                    const fit_result& smaller_fit = s.fits[static_cast<size_t>(nested)];
                    more.push_back({start_kind::nested,
                                    nested_start(smaller_fit.model, smaller_fit.params, m)});
                }
                return more;
            }

            // Candidate i from default_start, hannan_rissanen_start, under lowest_objective
            // the least-squares end from those, and the nested start.
            fit_result fit_from_own_starts(selection& s, int64_t i, const std::function<void()>& wait)
            {
                const model_spec& m = s.models[static_cast<size_t>(i)];
                const bool filter = s.choice != start_choice::lowest_objective;
                std::vector<labelled_start> starts{{start_kind::default_start, default_start(m, s.y, s.n)}};
                // Under the admissible rules the regression estimate is held back here, since
                // nested_starts may decide to drop it.
                std::vector<labelled_start> after_wait;
                std::vector<double> hr = hannan_rissanen_start(m, s.y, s.n, s.shared);
                if (!hr.empty())
                    (filter ? after_wait : starts).push_back({start_kind::hannan_rissanen, hr});
                // Ranking every candidate asks for its lowest objective wherever it lies; a
                // search from the far side of the unit circle as a rule stops short of it,
                // the least-squares steps from the regression estimate seldom do.
                if (!filter)
                {
                    // front() is the default start, whether or not hr was added after it.
                    refined_point r = least_squares_refine(m, s.y, s.n, starts.front().values);
                    if (!hr.empty())
                    {
                        // A comparison with NaN is false, so a NaN in r is tested for by itself,
                        // or it would beat a finite value. A NaN in from_hr leaves r as it is.
                        const refined_point from_hr = least_squares_refine(m, s.y, s.n, hr);
                        if (from_hr.value < r.value || std::isnan(r.value))
                            r = from_hr;
                    }
                    starts.push_back({start_kind::least_squares, r.params});
                }
                // Asked for last, so that the other starts run while the smaller fits end.
                const later_starts nested_one = [&]() {
                    // The slots of the smaller fits may be read only after this returns; if it
                    // throws on cancellation, no nested start is formed.
                    wait();
                    return nested_starts(s, i, after_wait);
                };
                return fit_from_starts(m, s.y, s.n, starts, s.polish, s.choice, nested_one);
            }

            // Candidate i fitted by the exact likelihood from start, scored by its criterion.
            fit_result fit_exactly(selection& s, int64_t i, const std::vector<double>& start,
                                   start_kind kind)
            {
                // Two results leave here: the candidate gets the fit on the original scale with
                // its score, and the caller gets x on the fitted scale, which is what s.fits
                // holds.
                const model_spec& m = s.models[static_cast<size_t>(i)];
                fit_result x = fit_exact(m, s.y, s.n, start);
                x.method = s.method;
                x.start = reported_start(m, kind);
                candidate& c = s.all[static_cast<size_t>(i)];
                c.fit = on_original_scale(x, x.observed, s.e);
                // The criterion comes from the exact fit itself, not from the common-sample
                // judgement, and is read after the rescaling so that it belongs to the fit that is
                // reported.
                c.score = s.rank_by == criterion::aic    ? c.fit.aic
                          : s.rank_by == criterion::aicc ? c.fit.aicc
                                                         : c.fit.bic;
                return x;
            }

            // Candidate i's fit as the method and the screen ask, its common-sample judgement
            // and its score.
            void fit_candidate(selection& s, int64_t i, const std::function<void()>& wait)
            {
                // An unwanted candidate leaves its slots at their initial values and does not
                // count towards progress, just as s.total leaves it out.
                if (!wanted(s, i))
                    return;
                const model_spec& m = s.models[static_cast<size_t>(i)];
                candidate& c = s.all[static_cast<size_t>(i)];
                // The screen's estimate is a conditional least-squares point already: an
                // exact fit starts from it directly.
                const bool exact_from_screen = s.partial && is_exact(s.method);
                // Under ml the exact fit starts from observed_default_start; the other exact
                // methods start it from the screen's estimate or from the conditional fit.
                const bool from_default = s.method == estimation_method::ml;
                fit_result f;
                if (exact_from_screen)
                    f = fit_exactly(s, i, from_default ? observed_default_start(m, s.y, s.n)
                                                       : s.partial->screened[static_cast<size_t>(i)],
                                    from_default ? start_kind::default_start
                                                 : start_kind::least_squares);
                else
                    f = s.partial ? fit_from_starts(m, s.y, s.n, {{start_kind::least_squares,
                                                                   s.partial->screened[static_cast<size_t>(i)]}},
                                                    s.polish, s.choice)
                                  : fit_from_own_starts(s, i, wait);
                // Larger models see this slot only after the whole body has ended, the exact fit
                // below included. Where that exact fit follows a conditional one, the slot keeps
                // the conditional fit, so nested starts grow from conditional estimates.
                s.fits[static_cast<size_t>(i)] = f;
                // The roots are checked under the admissible rules alone; lowest_objective lets
                // any searched fit lend.
                s.lends[static_cast<size_t>(i)] =
                    f.searched && (s.choice == start_choice::lowest_objective ||
                                   admissible(check_roots(m, f.params)));
                // The residuals are computed afresh at the final parameters, into an array as long
                // as residual_count says for these orders.
                std::vector<double> e_array(static_cast<size_t>(residual_count(m.p, m.q, s.n)));
                evaluate(m.p, m.q, s.y, s.n, model_coefficients(m, f.params.data()), e_array.data());
                // The limit max_p is passed rather than this model's p, so that the sample judged
                // does not depend on the candidate and the criteria can be compared.
                c.common = judge_on_common_sample(e_array.data(), residual_offset(m.p, m.q), s.n,
                                                  s.limits.max_p, free_parameters(m), s.e);
                if (!is_exact(s.method))
                {
                    // Conditional methods are scored on the common sample, while the reported fit
                    // keeps its full-sample figures.
                    c.fit = on_original_scale(f, s.n, s.e);
                    c.score = criterion_value(c.common, s.rank_by);
                }
                else if (!exact_from_screen)
                    // The conditional fit, f, is the start of the exact one.
                    fit_exactly(s, i, from_default ? observed_default_start(m, s.y, s.n) : f.params,
                                from_default ? start_kind::default_start
                                             : start_kind::conditional);
                // Comes after both branches, since either may set the score. An infinite score
                // still counts as estimable; NaN alone does not.
                c.estimable = !std::isnan(c.score);
                if (s.progress)
                {
                    // The callback runs under the lock, so its calls do not overlap and the count
                    // rises by one each time. A slow callback holds up other candidates that are
                    // about to report.
                    std::lock_guard<std::mutex> hold(s.progress_lock);
                    s.progress(++s.done, s.total);
                }
            }
        }

        std::vector<candidate> fit_selection(const std::vector<model_spec>& term_sets,
                                             const order_limits& limits, const double* y,
                                             int64_t n, int e, bool polish, criterion rank_by,
                                             const progress_callback& progress,
                                             const index_runner& run_each, start_choice choice,
                                             const partial_selection* partial,
                                             estimation_method method)
        {
            selection s(candidate_models(term_sets, limits), y, n, e, polish, rank_by, choice,
                        partial, method, limits, progress);
            const int64_t count = static_cast<int64_t>(s.models.size());
            // Counted before the fits start, so the total passed to progress stays fixed.
            for (int64_t i = 0; i < count; ++i)
                s.total += wanted(s, i) ? 1 : 0;
            s.per_set = candidate_count(limits);
            s.all.resize(static_cast<size_t>(count));
            s.fits.resize(static_cast<size_t>(count));
            s.lends.assign(static_cast<size_t>(count), 0);
            // The first function names the models that candidate i waits for. index_of gives -1
            // for one that is not fitted, so nothing waits for it. run_after_nested calls this
            // function with its lock held; it reads just the models and the partial flags, which
            // do not change during the run.
            run_after_nested(count, [&](int64_t i) {
                const model_spec& m = s.models[static_cast<size_t>(i)];
                std::vector<int64_t> lenders;
                for (int64_t j : {index_of(s, i, m.p - 1, m.q), index_of(s, i, m.p, m.q - 1)})
                    if (j >= 0)
                        lenders.push_back(j);
                return lenders;
            }, [&](int64_t i, const std::function<void()>& wait) { fit_candidate(s, i, wait); },
                run_each);
            std::vector<candidate> all = std::move(s.all);
            // Drops the candidates that were not fitted and keeps the order of the rest, so from
            // here on a position no longer matches one in candidate_models. With fit_only = 0, 1,
            // 1 the result has two candidates, the former 1 and 2.
            if (partial)
            {
                std::vector<candidate> fitted;
                for (int64_t i = 0; i < count; ++i)
                    if (wanted(s, i))
                        fitted.push_back(std::move(all[static_cast<size_t>(i)]));
                all = std::move(fitted);
            }
            return all;
        }

        // Works in passes over the list: whether a candidate is ranked depends on whether any
        // other is admissible, so that is settled before a flag is set. Example without
        // allow_inadmissible: scores 12 and 11 admissible, 10 inadmissible and one NaN are sorted
        // as 11, 12, 10, NaN, with ranks 1, 2, 0, 0.
        void rank_candidates(std::vector<candidate>& all, criterion rank_by,
                             bool allow_inadmissible, std::vector<analysis_warning>& warnings)
        {
            bool any_admissible = false, any_estimable = false;
            for (const candidate& c : all)
            {
                any_estimable = any_estimable || c.estimable;
                any_admissible = any_admissible || (c.estimable && admissible(c.fit.roots));
            }
            // An empty list ends here too.
            if (!any_estimable)
                throw analysis_error("order selection: no candidate could be estimated (every " +
                                     std::string(criterion_name(rank_by)) +
                                     " on the common sample is not a number)");
            if (!any_admissible && !allow_inadmissible)
                warnings.push_back({warning_kind::none_admissible,
                                    "no candidate is admissible (each has an AR or MA root of "
                                    "modulus below 1.01); the inadmissible ones are ranked"});
            // Where nothing estimable is admissible, the estimable ones are ranked after all, so
            // at least one candidate gets a rank.
            for (candidate& c : all)
                c.ranked = c.estimable && (allow_inadmissible || !any_admissible ||
                                           admissible(c.fit.roots));
            // Runs before the sort, so the warnings follow the order in which the candidates came
            // in.
            for (const candidate& c : all)
                if (!c.estimable)
                    warnings.push_back({warning_kind::candidate_not_estimable,
                                        model_name(c.fit.model) +
                                            " could not be estimated (its criterion is not a "
                                            "number); left out of the ranking"});
            // Ranked candidates first, then estimable but unranked ones, then those without a
            // usable score.
            auto group = [](const candidate& c) { return c.ranked ? 0 : (c.estimable ? 1 : 2); };
            std::stable_sort(all.begin(), all.end(), [&](const candidate& a, const candidate& b) {
                if (group(a) != group(b))
                    return group(a) < group(b);
                // NaN scores must not reach the comparison below, which would break the strict
                // weak ordering that the sort requires. Such candidates count as equal and, the
                // sort being stable, keep their order.
                if (!a.estimable)
                    return false;
                return a.score < b.score;
            });
            // Numbers from 1 in sorted order, with 0 for unranked. Equal scores get successive
            // ranks, the earlier candidate first.
            int64_t rank = 0;
            for (candidate& c : all)
                c.rank = c.ranked ? ++rank : 0;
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
            // Ranking needs the finished list, and an exception from a fit leaves before it, with
            // no warnings added.
            std::vector<candidate> all = fit_selection(term_sets, limits, y, n, e, polish, rank_by,
                                                       progress, run_each, choice, partial, method);
            rank_candidates(all, rank_by, allow_inadmissible, warnings);
            return all;
        }
    }
}
