/*
 * Chooses where the search for the ARMA coefficients begins. Ordinary least squares on the
 * observed rows takes the regressors out of w, and the residuals, with their gaps kept in place,
 * give a default start. Under css_ml a conditional fit of those residuals then competes with it,
 * both judged by the exact regression likelihood.
 */
#include "regression_start.h"

#include "analysis/analysis_error.h"
#include "analysis/default_start.h"
#include "least_squares.h"
#include "ml_fit.h"
#include "regression_likelihood.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        std::vector<double> design_errors(const regression_design& x, const std::vector<double>& beta)
        {
            std::vector<double> eta(x.w.size());
            for (int64_t t = 0; t < x.n; ++t)
            {
                const double w = x.w[static_cast<size_t>(t)];
                double fitted = 0.0;
                for (int64_t j = 0; j < x.m; ++j)
                    fitted += beta[static_cast<size_t>(j)] * x.x[static_cast<size_t>(j * x.n + t)];
                // Gaps keep their place as NaN, so eta has the length and time index of w.
                eta[static_cast<size_t>(t)] = std::isnan(w) ? w : w - fitted;
            }
            return eta;
        }

        std::vector<double> ordinary_residuals(const regression_design& x)
        {
            std::vector<double> A, w;
            for (int64_t t = 0; t < x.n; ++t)
                if (!std::isnan(x.w[static_cast<size_t>(t)]))
                    w.push_back(x.w[static_cast<size_t>(t)]);
            const int64_t N = static_cast<int64_t>(w.size());
            // A is filled column by column and skips the same rows as w did above, which keeps row
            // i of A paired with w[i]; least_squares is told N rows, not x.n.
            for (int64_t j = 0; j < x.m; ++j)
                for (int64_t t = 0; t < x.n; ++t)
                    if (!std::isnan(x.w[static_cast<size_t>(t)]))
                        A.push_back(x.x[static_cast<size_t>(j * x.n + t)]);
            return design_errors(x, least_squares(A, w, N, x.m).beta);
        }

        regression_start regression_start_of(const model_spec& m, const regression_design& x,
                                             estimation_method method, bool polish)
        {
            regression_start out;
            const std::vector<double> eta = ordinary_residuals(x);
            out.values = observed_default_start(m, eta.data(), x.n);
            bool gaps = false;
            for (double v : eta)
                gaps = gaps || std::isnan(v);
            // The conditional fit runs only on a gapless series with at least one coefficient to
            // estimate; otherwise the default start stands.
            if (method != estimation_method::css_ml || gaps || free_parameters(m) == 0)
                return out;
            // As the exact fit without regressors: the conditional search can stop far
            // short (an MA root near the unit circle), and then the zeros start better.
            const std::vector<double> css =
                fit_model(m, eta.data(), x.n, out.values, polish).params;
            const std::vector<double> rows = design_rows(x);
            const auto value = [&m, &x, &rows](const std::vector<double>& params) {
                try
                {
                    return regression_likelihood(m, params.data(), x, rows).value;
                }
                catch (const analysis_error&)
                {
                    return HUGE_VAL; // a design singular under this covariance
                }
            };
            // The default start stays only when strictly better, so a tie goes to the conditional
            // fit. With 118.2 at the default and 120.5 at css the default is kept; with both at
            // +inf, css is taken.
            if (!(value(out.values) < value(css)))
            {
                out.values = css;
                out.kind = start_kind::conditional;
            }
            return out;
        }
    }
}
