/*
 * Improves fitted parameters in place with Newton steps built from finite differences of the
 * objective. Each round takes a gradient and a Hessian at x, solves for a step and evaluates the
 * objective at the new point. x changes only when that point is accepted, so any stop leaves the
 * last accepted parameters.
 */
#include "dlib_linear_algebra.h"

#include "newton_refine.h"

#include "objective_differences.h"
#include "standard_errors.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        int newton_refine(const model_spec& m, const double* y, int64_t n, std::vector<double>& x)
        {
            const long k = static_cast<long>(x.size());
            if (k == 0 || k > max_newton_parameters)
                return 0;
            objective_at f(m, y, n);
            double fx = f(x);
            int kept = 0;
            while (kept < max_newton_steps && std::isfinite(fx))
            {
                const std::vector<double> g = central_gradient(f, x, difference_steps(m, n, x, gradient_step));
                const std::vector<std::vector<double>> H =
                    central_hessian(f, x, difference_steps(m, n, x, hessian_step), fx);
                dlib::matrix<double> information(k, k);
                dlib::matrix<double, 0, 1> gradient(k);
                for (long i = 0; i < k; ++i)
                {
                    gradient(i) = g[static_cast<size_t>(i)];
                    for (long j = 0; j < k; ++j)
                        information(i, j) = H[static_cast<size_t>(i)][static_cast<size_t>(j)];
                }
                // One NaN or infinite difference would spread through the factorisation into the
                // whole step.
                if (!dlib::is_finite(information) || !dlib::is_finite(gradient))
                    break;
                const dlib::cholesky_decomposition<dlib::matrix<double>> cholesky(information);
                // Without positive definiteness the step need not lead downhill and could head for
                // a saddle point or a maximum.
                if (!cholesky.is_spd())
                    break;
                const dlib::matrix<double, 0, 1> step = cholesky.solve(gradient);
                const std::vector<double> stencil = difference_steps(m, n, x, hessian_step);
                std::vector<double> next(x);
                bool inside = true;
                for (long i = 0; i < k; ++i)
                {
                    next[static_cast<size_t>(i)] = x[static_cast<size_t>(i)] - step(i);
                    // One parameter that moves further than its own stencil step is enough to put
                    // the whole step outside.
                    inside = inside && std::fabs(step(i)) <= stencil[static_cast<size_t>(i)];
                }
                const double f_next = f(next);
                // Inside the Hessian's stencil the quadratic model is accurate and the
                // objective's own rounding can no longer rank the two points; there the
                // step is kept unless the objective is higher by more than that rounding.
                const double rounding = 1e-12 * std::fmax(std::fabs(fx), 1.0);
                // A NaN f_next fails both comparisons, so the step is rejected.
                if (!(f_next < fx) && !(inside && f_next <= fx + rounding))
                    break;
                // With fx = 100 the allowance is 1e-10: an inside step to 100 + 5e-11 is kept and
                // ends the loop, since further steps would only follow rounding. An inside step
                // that lowers the objective is kept too, but the loop goes on.
                const bool converged = inside && !(f_next < fx);
                x = next;
                fx = f_next;
                ++kept;
                if (converged)
                    break;
            }
            return kept;
        }
    }
}
