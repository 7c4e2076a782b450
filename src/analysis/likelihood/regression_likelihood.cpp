#include "regression_likelihood.h"

#include "analysis/analysis_error.h"
#include "exact_likelihood.h"
#include "kalman_filter.h"
#include "least_squares.h"

#include <cmath>
#include <limits>

namespace armafit
{
    namespace analysis
    {
        regression_evaluation regression_likelihood(const model_spec& m, const double* params,
                                                    const regression_design& x)
        {
            if (m.mean || m.drift || m.quadratic)
                throw analysis_error("a regression with ARMA errors takes its mean and trends "
                                     "as regressors");
            regression_evaluation out;
            const double nan = std::numeric_limits<double>::quiet_NaN();
            const coefficients c = model_coefficients(m, params);
            const arma_state_space s = arma_state_space_of(c.phi, m.p, c.theta, m.q);
            std::vector<double> P0;
            if (!stationary_covariance(s, P0))
            {
                out.stationary = false;
                out.value = HUGE_VAL;
                out.sigma = nan;
                out.beta.assign(static_cast<size_t>(x.m), nan);
                out.beta_se = out.beta;
                return out;
            }
            const trend_terms none;
            const size_t n = static_cast<size_t>(x.n);
            std::vector<double> v(n), F(n), u(n);
            const filter_output f = kalman_filter(s, P0, x.w.data(), x.n, none, v.data(), F.data());
            const int64_t N = f.observed;
            // The same state space and gaps give the same F_t in every column: each observed
            // step's sqrt(F_t) is taken once.
            std::vector<double> root_f;
            root_f.reserve(static_cast<size_t>(N));
            std::vector<double> A, y;
            A.reserve(static_cast<size_t>(N * x.m));
            y.reserve(static_cast<size_t>(N));
            for (size_t t = 0; t < n; ++t)
                if (!std::isnan(x.w[t]))
                {
                    root_f.push_back(std::sqrt(F[t]));
                    y.push_back(v[t] / root_f.back());
                }
            for (int64_t j = 0; j < x.m; ++j)
            {
                kalman_filter(s, P0, &x.x[static_cast<size_t>(j * x.n)], x.n, none, u.data());
                size_t i = 0;
                for (size_t t = 0; t < n; ++t)
                    if (!std::isnan(x.w[t]))
                        A.push_back(u[t] / root_f[i++]);
            }
            const least_squares_solution ls = least_squares(A, y, N, x.m);
            if (ls.deficient >= 0)
                throw analysis_error("regressor '" + x.names[static_cast<size_t>(ls.deficient)] +
                                     "' (column " + std::to_string(ls.deficient + 1) +
                                     ") is a linear combination of those before it under the "
                                     "model's covariance");
            const double nobs = static_cast<double>(N);
            out.observed = N;
            out.sigma = std::sqrt(ls.residual / nobs);
            out.value = concentrated_neg_log_likelihood(ls.residual, N, f.sum_log_f);
            out.beta = ls.beta;
            for (double c : ls.unscaled)
                out.beta_se.push_back(out.sigma * std::sqrt(c));
            return out;
        }
    }
}
