#include "candidate_screen.h"

#include "hannan_rissanen.h"

#include "analysis/default_start.h"
#include "analysis/roots.h"
#include "model/evaluation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // The criterion of m at params on the common sample from observation P on.
            double score_at(const model_spec& m, const std::vector<double>& params,
                            const double* y, int64_t n, int64_t P, int e, criterion rank_by)
            {
                std::vector<double> r(static_cast<size_t>(residual_count(m.p, m.q, n)));
                evaluate(m.p, m.q, y, n, model_coefficients(m, params.data()), r.data());
                const common_sample c = judge_on_common_sample(r.data(), residual_offset(m.p, m.q),
                                                               n, P, free_parameters(m), e);
                return criterion_value(c, rank_by);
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
            for (const model_spec& terms : term_sets)
                for (int32_t p = 0; p <= limits.max_p; ++p)
                    for (int32_t q = 0; q <= limits.max_q; ++q)
                        if (p + q <= limits.max_total)
                        {
                            screened_candidate s;
                            s.model = terms;
                            s.model.p = p;
                            s.model.q = q;
                            std::vector<double> params = hannan_rissanen_start(s.model, y, n, shared);
                            if (params.empty())
                                params = default_start(s.model, y, n);
                            s.score = score_at(s.model, params, y, n, limits.max_p, e, rank_by);
                            s.admissible = admissible(check_roots(s.model, params));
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
            if (order.empty())
                return all;
            // The best one's neighbours: where the screen's estimate misleads, the full fit
            // of an order next to it is the likeliest to win.
            const model_spec best = all[order.front()].model;
            for (screened_candidate& s : all)
            {
                const int32_t step = std::abs(s.model.p - best.p) + std::abs(s.model.q - best.q);
                const bool same_terms = s.model.mean == best.mean;
                if ((same_terms && step == 1) || (!same_terms && step == 0))
                    s.fitted = true;
                // The smallest orders cost little and are the likeliest to be admissible
                // where every larger fit leaves the unit circle.
                if (s.model.p + s.model.q <= 1)
                    s.fitted = true;
            }
            return all;
        }

        bool widen_around(const model_spec& best, std::vector<screened_candidate>& screen,
                          std::vector<char>& fit_only)
        {
            bool marked = false;
            for (size_t i = 0; i < screen.size(); ++i)
            {
                const model_spec& m = screen[i].model;
                const int32_t dp = std::abs(m.p - best.p);
                const int32_t dq = std::abs(m.q - best.q);
                const bool next = m.mean == best.mean ? (dp + dq == 1 || (dp == 1 && dq == 1))
                                                      : dp + dq == 0;
                if (next && !fit_only[i])
                {
                    fit_only[i] = 1;
                    screen[i].fitted = true;
                    marked = true;
                }
            }
            return marked;
        }
    }
}
