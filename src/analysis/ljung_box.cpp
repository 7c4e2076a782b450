/*
 * Tests whether residuals are still autocorrelated, by weighting and summing their squared
 * autocorrelations and comparing the sum with a chi-squared distribution. standardized_ljung_box
 * drops the gaps, scales the innovations and passes them to ljung_box, which takes its lagged
 * products from lag_products. Callers need to look at available first, because an early return
 * leaves the statistic and the p-value at 0.
 */
#include "ljung_box.h"

#include <boost/math/distributions/chi_squared.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            const int64_t most_lags = 10;

            // c[k] = sum over t = k .. m-1 of (r[t] - mean) * (r[t - k] - mean), k = 0 ..
            // lag, each sum in ascending t. One pass adds to all of them at each t: the
            // sums are as many chains of additions side by side, not one after another.
            std::array<double, most_lags + 1> lag_products(const double* r, int64_t m,
                                                           double mean, int64_t lag)
            {
                std::array<double, most_lags + 1> c{};
                for (int64_t t = 0; t < m; ++t)
                {
                    const double dt = r[t] - mean;
                    // Early values have fewer predecessors: at t = 2 with lag 10 only k = 0, 1 and
                    // 2 are added, which keeps r[t - k] inside the array.
                    const int64_t top = t < lag ? t : lag;
                    for (int64_t k = 0; k <= top; ++k)
                        c[k] = c[k] + dt * (r[t - k] - mean);
                }
                return c;
            }
        }

        ljung_box_test ljung_box(const double* r, int64_t m, int64_t fitted_coefficients)
        {
            ljung_box_test test;
            // m = 23 gives 4 lags, and 2 fitted coefficients then leave df = 2; from m = 50 on the
            // lag stays at 10. As lag is at most m / 5, the divisor m - k below stays positive.
            test.lag = std::min<int64_t>(most_lags, m / 5);
            test.df = test.lag - fitted_coefficients;
            if (test.lag < 1)
                return test;
            double sum = 0.0;
            for (int64_t t = 0; t < m; ++t)
                sum = sum + r[t];
            const double mean = sum / static_cast<double>(m);
            const std::array<double, most_lags + 1> c = lag_products(r, m, mean, test.lag);
            const double c0 = c[0];
            // c0 divides every autocorrelation. Written as a negation, the test also catches NaN,
            // for which c0 > 0.0 is false.
            if (!(c0 > 0.0) || !std::isfinite(c0))
                return test;
            double terms = 0.0;
            for (int64_t k = 1; k <= test.lag; ++k)
            {
                const double rk = c[k] / c0;
                terms = terms + rk * rk / static_cast<double>(m - k);
            }
            const double md = static_cast<double>(m);
            test.statistic = md * (md + 2.0) * terms;
            test.available = true;
            // The distribution needs positive degrees of freedom, so with too many fitted
            // coefficients the statistic stands without a p-value. Otherwise complement gives the
            // upper tail directly, which keeps small p-values accurate where 1 - cdf would round
            // them away.
            if (test.df < 1)
                test.p_value = std::numeric_limits<double>::quiet_NaN();
            else
                test.p_value = boost::math::cdf(boost::math::complement(
                    boost::math::chi_squared_distribution<double>(static_cast<double>(test.df)),
                    test.statistic));
            return test;
        }

        ljung_box_test standardized_ljung_box(const double* v, const double* F, int64_t n,
                                              int64_t fitted_coefficients)
        {
            std::vector<double> observed;
            for (int64_t i = 0; i < n; ++i)
                if (!std::isnan(v[i]))
                    observed.push_back(v[i] / std::sqrt(F[i]));
            return ljung_box(observed.data(), static_cast<int64_t>(observed.size()),
                             fitted_coefficients);
        }
    }
}
