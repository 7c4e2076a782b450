#include "forecast.h"

#include <algorithm>
#include <cstddef>

namespace armafit
{
    namespace analysis
    {
        std::vector<double> forecast(int64_t p, int64_t q, const double* y, int64_t n,
                                     const coefficients& c, const double* e, int64_t H)
        {
            const int64_t M = residual_offset(p, q);
            const int64_t residuals = n + M;
            // Summed in slot order, as the evaluation forms the intercept.
            double phi_sum = 0.0;
            for (int64_t j = 0; j < p; ++j)
                phi_sum = phi_sum + c.phi[j];
            const double intercept = (1.0 - phi_sum) * c.mu;

            // z: the last p observations (as many as there are), then the forecasts; r: the
            // last q residuals, then the zero future ones. z_first and r_first are the
            // indices of their first entries in the whole observation and residual arrays.
            const int64_t z_first = std::max<int64_t>(n - p, 0);
            const int64_t r_first = std::max<int64_t>(residuals - q, 0);
            std::vector<double> z(y + z_first, y + n);
            z.resize(static_cast<size_t>(n - z_first + H));
            std::vector<double> r(e + r_first, e + residuals);
            r.resize(static_cast<size_t>(residuals - r_first + H), 0.0);
            for (int64_t t = n + M; t < n + M + H; ++t)
            {
                const int64_t s = t - M;
                const double td = static_cast<double>(t);
                // The residual step read backwards: trend, intercept, AR sum, MA sum, each
                // lag sum from the oldest lag to the newest.
                double value = td * c.delta + (td * c.gamma) * td;
                value = value + intercept;
                if (p > 0)
                {
                    double ar = 0.0;
                    for (int64_t j = p; j >= 1; --j)
                        if (s - j >= 0)
                            ar = ar + c.phi[j - 1] * z[static_cast<size_t>(s - j - z_first)];
                    value = value + ar;
                }
                if (q > 0)
                {
                    double ma = 0.0;
                    for (int64_t j = q; j >= 1; --j)
                        if (t - j >= 0)
                            ma = ma + c.theta[j - 1] * r[static_cast<size_t>(t - j - r_first)];
                    value = value + ma;
                }
                z[static_cast<size_t>(s - z_first)] = value;
            }
            return std::vector<double>(z.begin() + (n - z_first), z.end());
        }
    }
}
