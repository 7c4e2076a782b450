#include "ljung_box.h"

#include <boost/math/distributions/chi_squared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace armafit
{
    namespace analysis
    {
        ljung_box_test ljung_box(const double* r, int64_t m, int64_t fitted_coefficients)
        {
            ljung_box_test test;
            test.lag = std::min<int64_t>(10, m / 5);
            test.df = test.lag - fitted_coefficients;
            if (test.lag < 1)
                return test;
            double sum = 0.0;
            for (int64_t t = 0; t < m; ++t)
                sum = sum + r[t];
            const double mean = sum / static_cast<double>(m);
            double c0 = 0.0;
            for (int64_t t = 0; t < m; ++t)
                c0 = c0 + (r[t] - mean) * (r[t] - mean);
            if (!(c0 > 0.0) || !std::isfinite(c0))
                return test;
            double terms = 0.0;
            for (int64_t k = 1; k <= test.lag; ++k)
            {
                double ck = 0.0;
                for (int64_t t = k; t < m; ++t)
                    ck = ck + (r[t] - mean) * (r[t - k] - mean);
                const double rk = ck / c0;
                terms = terms + rk * rk / static_cast<double>(m - k);
            }
            const double md = static_cast<double>(m);
            test.statistic = md * (md + 2.0) * terms;
            test.available = true;
            if (test.df < 1)
                test.p_value = std::numeric_limits<double>::quiet_NaN();
            else
                test.p_value = boost::math::cdf(boost::math::complement(
                    boost::math::chi_squared_distribution<double>(static_cast<double>(test.df)),
                    test.statistic));
            return test;
        }
    }
}
