/*
 * Turns the curvature of an objective at the fitted parameters into standard errors. Both entry
 * points wrap their objective in an objective_at, take its central-difference Hessian with steps
 * from difference_steps, and hand that to from_hessian, which fills in one value per parameter or
 * a reason why there are none. They differ in the objective: fit_standard_errors evaluates the
 * model on the series, through objective_hessian, and regression_standard_errors on a regression
 * design. An unusable Hessian is reported in the result, so callers must check available before
 * reading values.
 */
#include "dlib_linear_algebra.h"

#include "standard_errors.h"

#include "objective_differences.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        std::vector<std::vector<double>> objective_hessian(const model_spec& m, const double* y,
                                                           int64_t n,
                                                           const std::vector<double>& params,
                                                           bool exact)
        {
            objective_at f(m, y, n, exact);
            return central_hessian(f, params, difference_steps(m, n, params, hessian_step), f(params));
        }

        namespace
        {
            // The standard errors from the Hessian H of k parameters, or why there are none.
            standard_errors from_hessian(const std::vector<std::vector<double>>& H, long k)
            {
                standard_errors se;
                // This has to come first: a NaN or infinity off the diagonal would pass the
                // diagonal test below and reach the decompositions.
                for (long i = 0; i < k; ++i)
                    for (long j = 0; j < k; ++j)
                        if (!std::isfinite(H[static_cast<size_t>(i)][static_cast<size_t>(j)]))
                        {
                            se.reason = "the objective's Hessian is not finite";
                            return se;
                        }
                const char* singular = "the objective's Hessian is singular or not positive definite";
                // A positive definite matrix has a positive diagonal, and the scaling below
                // divides by square roots of diagonal products.
                for (long i = 0; i < k; ++i)
                    if (!(H[static_cast<size_t>(i)][static_cast<size_t>(i)] > 0.0))
                    {
                        se.reason = singular;
                        return se;
                    }
                // Normalised to a unit diagonal, so that no parameter's unit decides what counts
                // as singular: an eigenvalue below singular_eigenvalue there is within the
                // Hessian's own rounding error of zero.
                const double singular_eigenvalue = 1e-8;
                // For H = {{4, 1}, {1, 1}} the off-diagonal entry becomes 1 / sqrt(4 * 1) = 0.5,
                // so R has a unit diagonal and the eigenvalues 0.5 and 1.5, and passes.
                dlib::matrix<double> R(k, k);
                for (long i = 0; i < k; ++i)
                    for (long j = 0; j < k; ++j)
                        R(i, j) = H[static_cast<size_t>(i)][static_cast<size_t>(j)] /
                                  std::sqrt(H[static_cast<size_t>(i)][static_cast<size_t>(i)] *
                                            H[static_cast<size_t>(j)][static_cast<size_t>(j)]);
                const dlib::cholesky_decomposition<dlib::matrix<double>> cholesky(R);
                const dlib::eigenvalue_decomposition<dlib::matrix<double>> eig(dlib::make_symmetric(R));
                // Both tests count: a nearly singular matrix can still have a Cholesky factor, and
                // then its smallest eigenvalue is what gives it away.
                if (!cholesky.is_spd() || dlib::min(eig.get_real_eigenvalues()) < singular_eigenvalue)
                {
                    se.reason = singular;
                    return se;
                }
                const dlib::matrix<double> inverse = cholesky.solve(dlib::identity_matrix<double>(k));
                for (long i = 0; i < k; ++i)
                {
                    // H = D R D with D the diagonal matrix of sqrt(H(i, i)), so dividing by H(i,
                    // i) undoes the scaling. In the example above the inverse of R has 4/3 on its
                    // diagonal, which gives the variances 1/3 and 4/3, as inverting H directly
                    // would.
                    const double v = inverse(i, i) / H[static_cast<size_t>(i)][static_cast<size_t>(i)];
                    if (!(v > 0.0) || !std::isfinite(v))
                    {
                        // Earlier rounds may have stored their values already; an unavailable
                        // result must not carry some of them.
                        se.values.clear();
                        se.reason = singular;
                        return se;
                    }
                    se.values.push_back(std::sqrt(v));
                }
                se.available = true;
                return se;
            }
        }

        standard_errors fit_standard_errors(const model_spec& m, const double* y, int64_t n,
                                            const std::vector<double>& params, bool exact)
        {
            const long k = static_cast<long>(params.size());
            // With no parameters there is nothing to differentiate: the result is available with
            // empty values, and the objective is never evaluated.
            if (k == 0)
            {
                standard_errors se;
                se.available = true;
                return se;
            }
            return from_hessian(objective_hessian(m, y, n, params, exact), k);
        }

        standard_errors regression_standard_errors(const model_spec& m, const regression_design& x,
                                                   const std::vector<double>& params)
        {
            const long k = static_cast<long>(params.size());
            if (k == 0)
            {
                standard_errors se;
                se.available = true;
                return se;
            }
            objective_at f(m, x);
            return from_hessian(
                central_hessian(f, params, difference_steps(m, x.n, params, hessian_step),
                                f(params)),
                k);
        }
    }
}
