#include "analysis/dlib_linear_algebra.h"

#include "least_squares_refine.h"
#include "normal_equations.h"
#include "residual_derivatives.h"

#include "model/evaluation.h"

#include <algorithm>
#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            const double converged = 1e-7;
            const double most_damping = 1e10;

            // The residual and Jacobian arrays, kept from one refinement to the next on a
            // thread: a search refines thousands of small candidates, and allocating and
            // zeroing them each time cost more than a tenth of the steps' own work. Arrays
            // past retained_values are let go afterwards, so a long series leaves nothing.
            struct workspace
            {
                std::vector<double> e, trial_e, J;
            };
            const size_t retained_values = size_t(1) << 18;

            double* at_least(std::vector<double>& v, size_t size)
            {
                if (v.size() < size)
                    v.resize(size);
                return v.data();
            }

            // The residuals of m at x into e and the objective's value there; their sum of
            // squares over the likelihood vector into S.
            double residuals_at(const model_spec& m, const double* y, int64_t n,
                                const std::vector<double>& x, double* e, double& S)
            {
                const evaluation at = evaluate(m.p, m.q, y, n, model_coefficients(m, x.data()), e);
                S = at.sum_of_squares;
                return at.value;
            }

            // A trial point, its objective and its sum of squares.
            struct trial_point
            {
                std::vector<double> params;
                double value = 0.0;
                double S = 0.0;
            };

            // The step from at by the normal equations A, g damped by lambda times their
            // diagonal, lambda growing tenfold until the objective is lower than at's or
            // lambda passes most_damping. Whether one was found: then it is in trial, its
            // residuals in trial_e, and lambda is the damping that found it.
            bool damped_step(const model_spec& m, const double* y, int64_t n,
                             const dlib::matrix<double>& A, const dlib::matrix<double, 0, 1>& g,
                             const refined_point& at, double& lambda, double* trial_e,
                             trial_point& trial)
            {
                const size_t k = at.params.size();
                trial.params.resize(k);
                for (; lambda <= most_damping; lambda = lambda * 10.0)
                {
                    dlib::matrix<double> damped = A;
                    for (long i = 0; i < static_cast<long>(k); ++i)
                        damped(i, i) = A(i, i) + lambda * std::fmax(A(i, i), 1e-300);
                    const dlib::cholesky_decomposition<dlib::matrix<double>> cholesky(damped);
                    if (!cholesky.is_spd())
                        continue;
                    const dlib::matrix<double, 0, 1> step = cholesky.solve(g);
                    for (size_t i = 0; i < k; ++i)
                        trial.params[i] = at.params[i] - step(static_cast<long>(i));
                    trial.value = residuals_at(m, y, n, trial.params, trial_e, trial.S);
                    if (trial.value < at.value)
                        return true;
                }
                return false;
            }

            // The refinement of least_squares_refine in w's arrays.
            refined_point refine_in(workspace& w, const model_spec& m, const double* y,
                                    int64_t n, const std::vector<double>& x, int most_steps)
            {
                refined_point at{x, 0.0, 0};
                const size_t k = x.size();
                const size_t count = static_cast<size_t>(residual_count(m.p, m.q, n));
                const size_t first = static_cast<size_t>(residual_offset(m.p, m.q));
                at_least(w.e, count);
                at_least(w.trial_e, count);
                double S = 0.0;
                at.value = residuals_at(m, y, n, at.params, w.e.data(), S);
                if (k == 0 || !std::isfinite(at.value) || !std::isfinite(S))
                    return at;
                double lambda = 1e-3;
                // Column i of J is the residuals' derivatives in parameter i.
                const size_t rows = count - first;
                double* J = at_least(w.J, rows * k);
                dlib::matrix<double> A;
                dlib::matrix<double, 0, 1> g;
                trial_point trial;
                while (at.iterations < most_steps)
                {
                    residual_derivatives(m, y, n, at.params, w.e.data(), J);
                    normal_system(J, w.e.data() + first, rows, k, A, g);
                    if (!dlib::is_finite(A) || !dlib::is_finite(g))
                        break;
                    if (!damped_step(m, y, n, A, g, at, lambda, w.trial_e.data(), trial))
                        break;
                    const double decrease = S - trial.S;
                    at.params.swap(trial.params);
                    at.value = trial.value;
                    w.e.swap(w.trial_e);
                    S = trial.S;
                    ++at.iterations;
                    lambda = std::fmax(lambda * 0.1, 1e-12);
                    if (decrease <= converged * trial.S)
                        break;
                }
                return at;
            }
        }

        refined_point least_squares_refine(const model_spec& m, const double* y, int64_t n,
                                           const std::vector<double>& x, int most_steps)
        {
            thread_local workspace w;
            refined_point at = refine_in(w, m, y, n, x, most_steps);
            if (w.e.size() + w.J.size() > retained_values)
                w = workspace();
            return at;
        }
    }
}
