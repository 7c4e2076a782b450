#include "candidate_screen.h"

#include "fit_from_starts.h"
#include "hannan_rissanen.h"
#include "least_squares_refine.h"

#include "analysis/cancellation.h"
#include "analysis/default_start.h"
#include "analysis/roots.h"
#include "model/evaluation.h"

#include <algorithm>
#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // The least-squares steps every start of a candidate takes before only the best
            // one goes on.
            const int racing_steps = 3;

            // s judged at its estimate by one evaluation: its objective there (the bits the
            // steps that found it reported) and rank_by of the common sample from
            // observation P on.
            void judge_at_estimate(screened_candidate& s, const double* y, int64_t n, int64_t P,
                                   int e, criterion rank_by)
            {
                const model_spec& m = s.model;
                std::vector<double> r(static_cast<size_t>(residual_count(m.p, m.q, n)));
                s.value = evaluate(m.p, m.q, y, n, model_coefficients(m, s.estimate.data()), r.data()).value;
                const common_sample c = judge_on_common_sample(r.data(), residual_offset(m.p, m.q),
                                                               n, P, free_parameters(m), e);
                s.score = criterion_value(c, rank_by);
            }

            // The starts of m's estimate: default, Hannan-Rissanen, and the better admissible
            // estimate of the two smaller candidates among those screened so far.
            std::vector<std::vector<double>> screen_starts(const model_spec& m, const double* y,
                                                           int64_t n,
                                                           const std::vector<screened_candidate>& so_far,
                                                           long_autoregressions& shared)
            {
                std::vector<std::vector<double>> starts{default_start(m, y, n)};
                std::vector<double> hr = hannan_rissanen_start(m, y, n, shared);
                if (!hr.empty())
                    starts.push_back(hr);
                const screened_candidate* smaller = nullptr;
                for (const screened_candidate& o : so_far)
                {
                    const bool one_less = (o.model.p == m.p - 1 && o.model.q == m.q) ||
                                          (o.model.p == m.p && o.model.q == m.q - 1);
                    if (one_less && o.model.mean == m.mean && o.admissible &&
                        (!smaller || o.value < smaller->value))
                        smaller = &o;
                }
                if (smaller)
                    starts.push_back(nested_start(smaller->model, smaller->estimate, m));
                return starts;
            }

            // m judged from its starts: a few least-squares steps from each, then the rest of
            // the steps from the lowest end (admissible first, ties to the earlier start). A
            // start far from every optimum pays only for its first steps.
            screened_candidate screen_one(const model_spec& m, const double* y, int64_t n,
                                          const std::vector<std::vector<double>>& starts)
            {
                screened_candidate s;
                s.model = m;
                bool any = false;
                int taken = 0;
                for (const std::vector<double>& start : starts)
                {
                    const refined_point r = least_squares_refine(m, y, n, start, racing_steps);
                    const bool ok = admissible(check_roots(m, r.params));
                    if (!any || beats(r.value, ok, s.value, s.admissible))
                    {
                        s.estimate = r.params;
                        s.value = r.value;
                        s.admissible = ok;
                        taken = r.iterations;
                        any = true;
                    }
                }
                // A start that stopped before its last racing step has converged already.
                if (taken < racing_steps)
                    return s;
                const refined_point r = least_squares_refine(
                    m, y, n, s.estimate, max_least_squares_iterations - racing_steps);
                s.estimate = r.params;
                s.value = r.value;
                s.admissible = admissible(check_roots(m, r.params));
                return s;
            }

            // A pure autoregression with at most a mean has one conditional least-squares
            // point (the regression's, through c = mu (1 - phi_1 - ... - phi_p)), which
            // the regression start is and every start's steps would only approach.
            bool solved_by_regression(const model_spec& m)
            {
                return m.p > 0 && m.q == 0 && !m.drift && !m.quadratic;
            }

            // Its value and score come from judge_at_estimate.
            screened_candidate at_regression(const model_spec& m, const std::vector<double>& regression)
            {
                screened_candidate s;
                s.model = m;
                s.estimate = regression;
                s.admissible = admissible(check_roots(m, regression));
                return s;
            }

            // Whether a comes before b in the screen's ranking.
            bool screens_better(const screened_candidate& a, const screened_candidate& b)
            {
                if (a.admissible != b.admissible)
                    return a.admissible;
                if (std::isnan(a.score) || std::isnan(b.score))
                    return !std::isnan(a.score) && std::isnan(b.score);
                return a.score < b.score;
            }
        }

        std::vector<screened_candidate> screen_candidates(const std::vector<model_spec>& term_sets,
                                                          const order_limits& limits,
                                                          const double* y, int64_t n, int e,
                                                          criterion rank_by, int64_t keep)
        {
            std::vector<screened_candidate> all;
            long_autoregressions shared;
            int64_t admissible_count = 0;
            for (const model_spec& terms : term_sets)
                for (int32_t p = 0; p <= limits.max_p; ++p)
                    for (int32_t q = 0; q <= limits.max_q; ++q)
                        if (p + q <= limits.max_total)
                        {
                            check_cancel();
                            model_spec m = terms;
                            m.p = p;
                            m.q = q;
                            const std::vector<double> regression =
                                solved_by_regression(m) ? hannan_rissanen_start(m, y, n, shared)
                                                        : std::vector<double>();
                            screened_candidate s =
                                !regression.empty()
                                    ? at_regression(m, regression)
                                    : screen_one(m, y, n, screen_starts(m, y, n, all, shared));
                            judge_at_estimate(s, y, n, limits.max_p, e, rank_by);
                            admissible_count += s.admissible ? 1 : 0;
                            all.push_back(s);
                        }
            std::vector<size_t> order(all.size());
            for (size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                return screens_better(all[a], all[b]);
            });
            for (size_t i = 0; i < order.size() && static_cast<int64_t>(i) < keep; ++i)
                all[order[i]].fitted = true;
            if (admissible_count < keep)
                for (screened_candidate& s : all)
                    s.fitted = s.fitted || s.model.p + s.model.q <= 1;
            return all;
        }
    }
}
