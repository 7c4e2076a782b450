/*
 * Evaluates the exact likelihood at given ARMA coefficients, with beta solved for rather than
 * searched. The coefficients become a state space with its stationary covariance, one filter pass
 * turns w and the regressor columns into innovations, and scaling these leaves an ordinary
 * least-squares problem. Its residual gives sigma and the value, its solution beta and the
 * standard errors. The rows passed in must come from the same design, since the data are read from
 * rows but the gaps from x.w.
 */
#include "regression_likelihood.h"

#include "analysis/analysis_error.h"
#include "exact_likelihood.h"
#include "kalman_filter.h"
#include "least_squares.h"

#include <cmath>
#include <limits>
#include <utility>

namespace armafit
{
    namespace analysis
    {
        std::vector<double> design_rows(const regression_design& x)
        {
            const int64_t n = x.n, k = x.m + 1;
            std::vector<double> z(static_cast<size_t>(n * k));
            // Turns column-after-column storage into row-after-row: with m = 2, k is 3 and row t =
            // 4 fills elements 12 to 14, w first.
            for (int64_t t = 0; t < n; ++t)
            {
                double* zt = &z[static_cast<size_t>(t * k)];
                zt[0] = x.w[static_cast<size_t>(t)];
                for (int64_t j = 0; j < x.m; ++j)
                    zt[j + 1] = x.x[static_cast<size_t>(j * n + t)];
            }
            return z;
        }

        regression_evaluation regression_likelihood(const model_spec& m, const double* params,
                                                    const regression_design& x)
        {
            return regression_likelihood(m, params, x, design_rows(x));
        }

        regression_evaluation regression_likelihood(const model_spec& m, const double* params,
                                                    const regression_design& x,
                                                    const std::vector<double>& rows)
        {
            if (m.mean || m.drift || m.quadratic)
                throw analysis_error("a regression with ARMA errors takes its mean and trends "
                                     "as regressors");
            regression_evaluation out;
            const double nan = std::numeric_limits<double>::quiet_NaN();
            const coefficients c = model_coefficients(m, params);
            const arma_state_space s = arma_state_space_of(c.phi, m.p, c.theta, m.q);
            std::vector<double> P0;
            // Must return before the filter, which starts from P0. The value +inf keeps a
            // minimiser away from such a trial, and observed stays 0.
            if (!stationary_covariance(s, P0))
            {
                out.stationary = false;
                out.value = HUGE_VAL;
                out.sigma = nan;
                out.beta.assign(static_cast<size_t>(x.m), nan);
                out.beta_se = out.beta;
                return out;
            }
            // One filter serves y and every column, its loop over them reading consecutive
            // values.
            const int64_t n = x.n, k = x.m + 1;
            std::vector<double> z(static_cast<size_t>(n * k)), F(static_cast<size_t>(n));
            const column_filter_output f =
                kalman_filter_columns(s, P0, rows.data(), n, k, z.data(), F.data());
            const int64_t N = f.observed;
            // Every innovation is divided by its step's sqrt(F_t), taken once.
            std::vector<double> A(static_cast<size_t>(N * x.m)), y(static_cast<size_t>(N));
            // i counts observed rows only, so y and A are packed without gaps while t still
            // indexes F and z: with a single gap at t = 1, the values of t = 2 land in row i = 1.
            // A is stored by columns of length N, unlike z, which is stored by rows.
            int64_t i = 0;
            for (int64_t t = 0; t < n; ++t)
            {
                if (std::isnan(x.w[static_cast<size_t>(t)]))
                    continue;
                const double root_f = std::sqrt(F[static_cast<size_t>(t)]);
                const double* vt = &z[static_cast<size_t>(t * k)];
                y[static_cast<size_t>(i)] = vt[0] / root_f;
                for (int64_t j = 0; j < x.m; ++j)
                    A[static_cast<size_t>(j * N + i)] = vt[j + 1] / root_f;
                ++i;
            }
            const least_squares_solution ls = least_squares(std::move(A), std::move(y), N, x.m);
            // deficient is a zero-based column index, negative when the rank is full; the message
            // counts from 1.
            if (ls.deficient >= 0)
                throw analysis_error("regressor '" + x.names[static_cast<size_t>(ls.deficient)] +
                                     "' (column " + std::to_string(ls.deficient + 1) +
                                     ") is a linear combination of those before it under the "
                                     "model's covariance");
            const double nobs = static_cast<double>(N);
            out.observed = N;
            // The divisor is N, not N - m: a residual of 50 over 200 observed values gives sigma
            // 0.5 however many regressors there are.
            out.sigma = std::sqrt(ls.residual / nobs);
            out.value = concentrated_neg_log_likelihood(ls.residual, N, f.sum_log_f);
            out.beta = ls.beta;
            // Each entry of unscaled is a variance of beta before sigma^2 is applied: with sigma
            // 0.5 and an entry of 0.04, the standard error is 0.5 * 0.2 = 0.1.
            for (double c : ls.unscaled)
                out.beta_se.push_back(out.sigma * std::sqrt(c));
            return out;
        }
    }
}
