#include "candidate_screen.h"

#include "fit_from_starts.h"
#include "hannan_rissanen.h"
#include "least_squares_refine.h"
#include "run_after_nested.h"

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

            // The starts of m's estimate that need no other candidate: default and
            // Hannan-Rissanen.
            std::vector<std::vector<double>> own_starts(const model_spec& m, const double* y,
                                                        int64_t n, long_autoregressions& shared)
            {
                std::vector<std::vector<double>> starts{default_start(m, y, n)};
                std::vector<double> hr = hannan_rissanen_start(m, y, n, shared);
                if (!hr.empty())
                    starts.push_back(hr);
                return starts;
            }

            // The better (lower objective, ties to the first) admissible estimate among
            // the smaller candidates, or null.
            const screened_candidate* better_smaller(const std::vector<screened_candidate>& all,
                                                     const std::vector<int64_t>& smaller)
            {
                const screened_candidate* best = nullptr;
                for (int64_t j : smaller)
                {
                    const screened_candidate& o = all[static_cast<size_t>(j)];
                    if (o.admissible && (!best || o.value < best->value))
                        best = &o;
                }
                return best;
            }

            // The candidates of the same term set one AR or one MA order smaller than
            // candidate i of models (term set, p, then q), in that order: the earlier first.
            std::vector<std::vector<int64_t>> smaller_candidates(const std::vector<model_spec>& models,
                                                                 int64_t per_set)
            {
                std::vector<std::vector<int64_t>> smaller(models.size());
                for (size_t i = 0; i < models.size(); ++i)
                {
                    const size_t set_start = i / static_cast<size_t>(per_set) * static_cast<size_t>(per_set);
                    const model_spec& m = models[i];
                    for (size_t j = set_start; j < i; ++j)
                    {
                        const model_spec& o = models[j];
                        if ((o.p == m.p - 1 && o.q == m.q) || (o.p == m.p && o.q == m.q - 1))
                            smaller[i].push_back(static_cast<int64_t>(j));
                    }
                }
                return smaller;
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
                                                          criterion rank_by, int64_t keep,
                                                          const index_runner& run_each)
        {
            const std::vector<model_spec> models = candidate_models(term_sets, limits);
            const int64_t count = static_cast<int64_t>(models.size());
            const std::vector<std::vector<int64_t>> smaller =
                smaller_candidates(models, candidate_count(limits));
            // By p + q, so that the two a candidate waits for come a wave before it and
            // the candidates of one wave (of every term set) run side by side.
            std::vector<int64_t> wave_order(models.size());
            for (size_t i = 0; i < wave_order.size(); ++i)
                wave_order[i] = static_cast<int64_t>(i);
            std::stable_sort(wave_order.begin(), wave_order.end(), [&](int64_t a, int64_t b) {
                const model_spec& x = models[static_cast<size_t>(a)];
                const model_spec& z = models[static_cast<size_t>(b)];
                return x.p + x.q < z.p + z.q;
            });
            std::vector<int64_t> place(models.size());
            for (size_t k = 0; k < wave_order.size(); ++k)
                place[static_cast<size_t>(wave_order[k])] = static_cast<int64_t>(k);
            std::vector<screened_candidate> all(models.size());
            long_autoregressions shared;
            run_after_nested(
                count,
                [&](int64_t k) {
                    std::vector<int64_t> before;
                    for (int64_t j : smaller[static_cast<size_t>(wave_order[static_cast<size_t>(k)])])
                        before.push_back(place[static_cast<size_t>(j)]);
                    return before;
                },
                [&](int64_t k, const std::function<void()>& wait) {
                    const size_t i = static_cast<size_t>(wave_order[static_cast<size_t>(k)]);
                    const model_spec& m = models[i];
                    const std::vector<double> regression =
                        solved_by_regression(m) ? hannan_rissanen_start(m, y, n, shared)
                                                : std::vector<double>();
                    screened_candidate s;
                    if (!regression.empty())
                        s = at_regression(m, regression);
                    else
                    {
                        std::vector<std::vector<double>> starts = own_starts(m, y, n, shared);
                        // Asked for last, so that the other starts are made while the
                        // smaller candidates are screened.
                        wait();
                        if (const screened_candidate* o = better_smaller(all, smaller[i]))
                            starts.push_back(nested_start(o->model, o->estimate, m));
                        s = screen_one(m, y, n, starts);
                    }
                    judge_at_estimate(s, y, n, limits.max_p, e, rank_by);
                    all[i] = std::move(s);
                },
                run_each);
            int64_t admissible_count = 0;
            for (const screened_candidate& s : all)
                admissible_count += s.admissible ? 1 : 0;
            mark_next(all, keep);
            if (admissible_count < keep)
                for (screened_candidate& s : all)
                    s.fitted = s.fitted || s.model.p + s.model.q <= 1;
            return all;
        }

        std::vector<size_t> mark_next(std::vector<screened_candidate>& screen, int64_t keep)
        {
            std::vector<size_t> order;
            for (size_t i = 0; i < screen.size(); ++i)
                if (!screen[i].fitted)
                    order.push_back(i);
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                return screens_better(screen[a], screen[b]);
            });
            if (static_cast<int64_t>(order.size()) > keep)
                order.resize(static_cast<size_t>(keep));
            std::sort(order.begin(), order.end());
            for (size_t i : order)
                screen[i].fitted = true;
            return order;
        }
    }
}
