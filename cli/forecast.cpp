#include "forecast.h"

#include <cstddef>

namespace armafit_cli
{
    std::vector<double> forecast(int64_t p, int64_t q, const std::vector<double>& y,
                                 const armafit::coefficients& c, const std::vector<double>& e,
                                 int64_t H)
    {
        const int64_t n = static_cast<int64_t>(y.size());
        const int64_t M = armafit::residual_offset(p, q);
        // Summed in slot order, as the evaluation forms the intercept.
        double phi_sum = 0.0;
        for (int64_t j = 0; j < p; ++j)
            phi_sum = phi_sum + c.phi[j];
        const double intercept = (1.0 - phi_sum) * c.mu;

        std::vector<double> z(y);         // observations, then forecasts
        z.resize(static_cast<std::size_t>(n + H));
        std::vector<double> r(e);         // residuals, then the zero future ones
        r.resize(static_cast<std::size_t>(n + M + H), 0.0);
        for (int64_t t = n + M; t < n + M + H; ++t)
        {
            const int64_t s = t - M;
            const double td = static_cast<double>(t);
            // The residual step read backwards: trend, intercept, AR sum, MA sum, each lag
            // sum from the oldest lag to the newest.
            double value = td * c.delta + (td * c.gamma) * td;
            value = value + intercept;
            if (p > 0)
            {
                double ar = 0.0;
                for (int64_t j = p; j >= 1; --j)
                    if (s - j >= 0)
                        ar = ar + c.phi[j - 1] * z[static_cast<std::size_t>(s - j)];
                value = value + ar;
            }
            if (q > 0)
            {
                double ma = 0.0;
                for (int64_t j = q; j >= 1; --j)
                    if (t - j >= 0)
                        ma = ma + c.theta[j - 1] * r[static_cast<std::size_t>(t - j)];
                value = value + ma;
            }
            z[static_cast<std::size_t>(s)] = value;
        }
        return std::vector<double>(z.begin() + n, z.end());
    }
}
