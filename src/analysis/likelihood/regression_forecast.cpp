/*
 * Forecasts a regression with ARIMA errors by splitting y into a fitted part and an error series.
 * The fitted part is subtracted over the observed span, exact_forecast carries the errors forward,
 * and the fitted part of the future rows is added back to the mean. The checks come before this
 * arithmetic, because fitted indexes beta and the columns without testing their sizes.
 */
#include "regression_forecast.h"

#include "analysis/analysis_error.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // beta' x_t, summed in column order.
            double fitted(const std::vector<double>& beta, const regressors& x, int64_t t)
            {
                double v = 0.0;
                // Values are stored column after column: with 10 rows, column j = 2 at t = 3 is
                // element 2 * 10 + 3 = 23.
                for (int64_t j = 0; j < x.columns; ++j)
                    v += beta[static_cast<size_t>(j)] *
                         x.values[static_cast<size_t>(j * x.rows + t)];
                return v;
            }
        }

        exact_forecast_block regression_forecast(const model_spec& m, const double* params,
                                                 double sigma, const std::vector<double>& beta,
                                                 const double* y, int64_t nb,
                                                 const regressors& x, const regressors& future,
                                                 int32_t d, int32_t S, int32_t D)
        {
            if (m.mean || m.drift || m.quadratic)
                throw analysis_error("a regression with ARMA errors takes its mean and trends "
                                     "as regressors");
            check_regressors(x, y, nb);
            // Without these size tests the loops below could read past the end of values, names or
            // beta.
            if (future.columns != x.columns || future.rows < 1 ||
                future.values.size() != static_cast<size_t>(future.rows * future.columns) ||
                future.names.size() != static_cast<size_t>(future.columns) ||
                beta.size() != static_cast<size_t>(x.columns))
                throw analysis_error("future regressors: " + std::to_string(future.values.size()) +
                                     " values in " + std::to_string(future.columns) +
                                     " columns for " + std::to_string(x.columns) +
                                     " regressors and " + std::to_string(beta.size()) +
                                     " coefficients");
            // Every future row is used, so a gap among them is refused.
            for (int64_t j = 0; j < future.columns; ++j)
                for (int64_t h = 0; h < future.rows; ++h)
                    if (!std::isfinite(future.values[static_cast<size_t>(j * future.rows + h)]))
                        throw analysis_error("future regressor '" +
                                             future.names[static_cast<size_t>(j)] + "' (column " +
                                             std::to_string(j + 1) + "): row " +
                                             std::to_string(h + 1) + " is not a finite number");
            std::vector<double> eta(static_cast<size_t>(nb));
            // The regressors enter on the level of y: eta is passed on undifferenced, and d, S and
            // D are left to exact_forecast. A gap in y stays NaN in eta.
            for (int64_t t = 0; t < nb; ++t)
                eta[static_cast<size_t>(t)] = std::isnan(y[t]) ? y[t] : y[t] - fitted(beta, x, t);
            exact_forecast_block out =
                exact_forecast(m, params, sigma, eta.data(), nb, d, S, D, future.rows);
            // Only the mean moves, since beta' x is a known constant here and adds no variance; a
            // NaN mean stays NaN.
            for (int64_t h = 0; h < future.rows; ++h)
                out.mean[static_cast<size_t>(h)] += fitted(beta, future, h);
            return out;
        }
    }
}
