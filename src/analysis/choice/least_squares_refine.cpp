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

            // The residuals of m at x into e and the objective's value there; their sum of
            // squares over the likelihood vector into S.
            double residuals_at(const model_spec& m, const double* y, int64_t n,
                                const std::vector<double>& x, std::vector<double>& e, double& S)
            {
                const evaluation at = evaluate(m.p, m.q, y, n, model_coefficients(m, x.data()), e.data());
                S = at.sum_of_squares;
                return at.value;
            }
        }

        refined_point least_squares_refine(const model_spec& m, const double* y, int64_t n,
                                           const std::vector<double>& x, int most_steps)
        {
            refined_point at{x, 0.0, 0};
            const size_t k = x.size();
            const size_t count = static_cast<size_t>(residual_count(m.p, m.q, n));
            const size_t first = static_cast<size_t>(residual_offset(m.p, m.q));
            std::vector<double> e(count), trial_e(count);
            double S = 0.0;
            at.value = residuals_at(m, y, n, at.params, e, S);
            if (k == 0 || !std::isfinite(at.value) || !std::isfinite(S))
                return at;
            double lambda = 1e-3;
            // Column i of J is the residuals' derivatives in parameter i.
            const size_t rows = count - first;
            std::vector<double> J(rows * k);
            dlib::matrix<double> A;
            dlib::matrix<double, 0, 1> g;
            while (at.iterations < most_steps)
            {
                residual_derivatives(m, y, n, at.params, e, J);
                normal_system(J.data(), e.data() + first, rows, k, A, g);
                if (!dlib::is_finite(A) || !dlib::is_finite(g))
                    break;
                bool kept = false;
                double S_trial = 0.0, value_trial = 0.0;
                std::vector<double> trial(k);
                while (lambda <= most_damping)
                {
                    dlib::matrix<double> damped = A;
                    for (long i = 0; i < static_cast<long>(k); ++i)
                        damped(i, i) = A(i, i) + lambda * std::fmax(A(i, i), 1e-300);
                    const dlib::cholesky_decomposition<dlib::matrix<double>> cholesky(damped);
                    if (cholesky.is_spd())
                    {
                        const dlib::matrix<double, 0, 1> step = cholesky.solve(g);
                        for (size_t i = 0; i < k; ++i)
                            trial[i] = at.params[i] - step(static_cast<long>(i));
                        value_trial = residuals_at(m, y, n, trial, trial_e, S_trial);
                        if (value_trial < at.value)
                        {
                            kept = true;
                            break;
                        }
                    }
                    lambda = lambda * 10.0;
                }
                if (!kept)
                    break;
                const double decrease = S - S_trial;
                at.params = trial;
                at.value = value_trial;
                e.swap(trial_e);
                S = S_trial;
                ++at.iterations;
                lambda = std::fmax(lambda * 0.1, 1e-12);
                if (decrease <= converged * S_trial)
                    break;
            }
            return at;
        }
    }
}
