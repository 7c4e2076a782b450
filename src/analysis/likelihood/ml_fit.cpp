#include "analysis/dlib_linear_algebra.h"

#include "ml_fit.h"

#include "admissible_map.h"
#include "analysis/default_start.h"
#include "exact_likelihood.h"
#include "model/evaluation.h"

#include <dlib/optimization.h>

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // Where the search stops, in the unconstrained values: on 45 fits of real series
            // 1e-7 gained at most 1.5e-7 in the log-likelihood (1e-9 on all but one) for 16%
            // more time. Up to three more
            // searches from each one's end (the conditional fit's refits) gained 4.4e-7 in
            // the log-likelihood on one and at most 3e-11 on the others, for 40% more time;
            // one search is run.
            const double search_radius = 1e-6;

            // The bound of a second search, run when the first ends at admissible_bound:
            // u = 20 is a partial autocorrelation 7.8e-9 inside 1. A supremum on the circle
            // lies about n^2 (1 - kappa)^2 / 15 or less above the value at kappa (measured on
            // differenced noise and on the DAX), under 1e-9 there for n up to 10^4; the
            // likelihood is flat to its rounding before u = 20 on such series.
            const double edge_bound = 20.0;

            // How near the bound a slot counts as at it: BOBYQA and the single-variable
            // search end exactly on a bound they are held at, and within 1e-3 of it the
            // partial autocorrelation is within 3e-5 of 1 all the same.
            const double edge_distance = 1e-3;

            // The search's slots and how they map to the model's parameters.
            struct search_space
            {
                model_spec m;
                double T = 1.0; // the largest time index, the trends' unit

                std::vector<double> params_of(const dlib::matrix<double, 0, 1>& x) const
                {
                    std::vector<double> z_ar(static_cast<size_t>(m.p)), z_ma(static_cast<size_t>(m.q));
                    for (int32_t j = 0; j < m.p; ++j)
                        z_ar[static_cast<size_t>(j)] = x(j);
                    for (int32_t j = 0; j < m.q; ++j)
                        z_ma[static_cast<size_t>(j)] = x(m.p + j);
                    std::vector<double> out = coefficients_of(z_ar);
                    // theta is admissible when -theta is a stationary AR part.
                    for (double c : coefficients_of(z_ma))
                        out.push_back(-c);
                    long slot = m.p + m.q;
                    if (m.mean)
                        out.push_back(x(slot++));
                    if (m.drift)
                        out.push_back(x(slot++) / T);
                    if (m.quadratic)
                        out.push_back(x(slot++) / (T * T));
                    return out;
                }

                dlib::matrix<double, 0, 1> search_of(const std::vector<double>& params) const
                {
                    const std::vector<double> phi(params.begin(), params.begin() + m.p);
                    std::vector<double> minus_theta(params.begin() + m.p,
                                                    params.begin() + m.p + m.q);
                    for (double& c : minus_theta)
                        c = -c;
                    std::vector<double> z_ar, z_ma;
                    unconstrained_of(made_admissible(phi), z_ar);
                    unconstrained_of(made_admissible(minus_theta), z_ma);
                    dlib::matrix<double, 0, 1> x(static_cast<long>(params.size()));
                    for (int32_t j = 0; j < m.p; ++j)
                        x(j) = z_ar[static_cast<size_t>(j)];
                    for (int32_t j = 0; j < m.q; ++j)
                        x(m.p + j) = z_ma[static_cast<size_t>(j)];
                    long slot = m.p + m.q;
                    size_t from = static_cast<size_t>(slot);
                    if (m.mean)
                        x(slot++) = params[from++];
                    if (m.drift)
                        x(slot++) = params[from++] * T;
                    if (m.quadratic)
                        x(slot++) = params[from++] * (T * T);
                    return x;
                }
            };

            // The searches' bounds: +-bound on the AR and MA slots, and the conditional
            // fit's +-1e102 for the terms.
            void bounds_of(const search_space& s, double bound, dlib::matrix<double, 0, 1>& lower,
                           dlib::matrix<double, 0, 1>& upper)
            {
                const long k = free_parameters(s.m);
                lower.set_size(k);
                upper.set_size(k);
                for (long i = 0; i < k; ++i)
                {
                    const double b = i < s.m.p + s.m.q ? bound : 1e102;
                    lower(i) = -b;
                    upper(i) = b;
                }
            }

            // Whether an AR or MA slot of x ended within edge_distance of +-bound, where the
            // search was stopped by the bound rather than by the likelihood.
            bool at_bound(const search_space& s, const dlib::matrix<double, 0, 1>& x, double bound)
            {
                for (long i = 0; i < s.m.p + s.m.q; ++i)
                    if (std::fabs(x(i)) >= bound - edge_distance)
                        return true;
                return false;
            }

            // One search from x, which is left at the point found (or the last trial of a
            // search that failed).
            // Thrown by the objective to end a search that crawls.
            struct crawling : std::exception
            {
            };

            // The value a search minimises: the optimiser cannot take an infinity or a NaN,
            // and no optimum is there.
            double searched_value(const search_space& s, const dlib::matrix<double, 0, 1>& z,
                                  const searched_objective& value)
            {
                const double v = value(s.params_of(z).data());
                return std::isfinite(v) ? v : 1e300;
            }

            // Where a search may go and when it is ended as crawling.
            struct search_limits
            {
                double bound;      // on the AR and MA slots
                long window;       // evaluations per slot and one more, between checkpoints
                double least_gain; // of the value, relative, over a window
            };

            // The first search's limits. A search that has gained less than 1e-7 of its
            // value over its last 100 (k + 1) evaluations (the first of them against its
            // start's value) is ended there: BOBYQA converges
            // well within that many, so it is crawling along a ridge (an AR and an MA root
            // cancelling, or a root running out to the unit circle), where it would spend
            // its 5000 evaluations for almost nothing.
            const search_limits first_search = {admissible_bound, 100, 1e-7};

            // The second search's, from the first's end at its bound. BOBYQA keeps the first
            // rule: it gains in steps with evaluations that build its model between them, and
            // a window of 20 (k + 1) ended an MA(2) of differenced noise 3.6e-7 short. The
            // single-variable search reaches the flat beyond the supremum in about 50
            // evaluations on the DAX and on differenced noise, then spent 180 more within the
            // likelihood's rounding (a few 1e-15 of its value): 20 that gain under 1e-12 of
            // it end the search.
            search_limits second_search(long k)
            {
                return k >= 2 ? search_limits{edge_bound, 100, 1e-7}
                              : search_limits{edge_bound, 10, 1e-12};
            }

            // One search from x within the limits, whose value is at_start; x is left at the
            // best point evaluated, or where it began when none is lower (a search that
            // fails, or ends on a worse trial, keeps its best one).
            void search_once(const search_space& s, const searched_objective& value,
                             const search_limits& limits, dlib::matrix<double, 0, 1>& x,
                             double at_start)
            {
                const long k = x.size();
                const long window = limits.window * (k + 1);
                double best = at_start, at_checkpoint = at_start;
                long evaluations = 0;
                dlib::matrix<double, 0, 1> best_x = x;
                const auto objective = [&](const dlib::matrix<double, 0, 1>& z) {
                    const double v = searched_value(s, z, value);
                    if (v < best)
                    {
                        best = v;
                        best_x = z;
                    }
                    if (++evaluations % window == 0)
                    {
                        if (!(best < at_checkpoint - limits.least_gain * std::fabs(at_checkpoint)))
                            throw crawling();
                        at_checkpoint = best;
                    }
                    return v;
                };
                dlib::matrix<double, 0, 1> lower, upper;
                bounds_of(s, limits.bound, lower, upper);
                try
                {
                    if (k >= 2)
                        dlib::find_min_bobyqa(objective, x, 2 * k + 1, lower, upper, 0.1,
                                              search_radius, 5000);
                    else
                    {
                        double point = x(0);
                        const auto one = [&objective](double v) {
                            dlib::matrix<double, 0, 1> z(1);
                            z(0) = v;
                            return objective(z);
                        };
                        dlib::find_min_single_variable(one, point, lower(0), upper(0),
                                                       search_radius / 10.0, 5000, 0.1);
                    }
                }
                catch (const std::exception&)
                {
                    // As in the conditional fit, a failed search is judged by its points.
                }
                x = best_x;
            }
        }

        std::vector<double> observed_default_start(const model_spec& m, const double* w,
                                                   int64_t n)
        {
            std::vector<double> observed;
            for (int64_t i = 0; i < n; ++i)
                if (!std::isnan(w[i]))
                    observed.push_back(w[i]);
            return observed.empty() ? std::vector<double>(static_cast<size_t>(free_parameters(m)), 0.0)
                                    : default_start(m, observed.data(),
                                                    static_cast<int64_t>(observed.size()));
        }

        std::vector<double> searched_parameters(const model_spec& m, double T,
                                                const std::vector<double>& start,
                                                const searched_objective& value)
        {
            search_space s;
            s.m = m;
            s.T = T;
            dlib::matrix<double, 0, 1> x = s.search_of(start);
            if (x.size() > 0)
            {
                search_once(s, value, first_search, x, searched_value(s, x, value));
                // A supremum on the unit circle (an MA(1) of an over-differenced series) is
                // approached from the first search's end; search_once keeps the better point.
                if (at_bound(s, x, admissible_bound))
                    search_once(s, value, second_search(x.size()), x, searched_value(s, x, value));
            }
            return s.params_of(x);
        }

        fit_result fit_exact(const model_spec& m, const double* w, int64_t n,
                             const std::vector<double>& start)
        {
            fit_result out;
            out.model = m;
            out.method = estimation_method::ml;
            out.start_values = start;
            out.searched = free_parameters(m) > 0;
            out.params = searched_parameters(
                m, static_cast<double>(residual_count(m.p, m.q, n)), start,
                [&m, w, n](const double* params) {
                    return exact_likelihood(m, params, w, n).value;
                });
            const exact_evaluation e = exact_likelihood(m, out.params.data(), w, n);
            out.value = e.value;
            out.sigma = e.sigma;
            out.observed = e.observed;
            return out;
        }
    }
}
