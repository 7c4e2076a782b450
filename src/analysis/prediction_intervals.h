#ifndef ARMAFIT_ANALYSIS_PREDICTION_INTERVALS_H
#define ARMAFIT_ANALYSIS_PREDICTION_INTERVALS_H

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // psi_0 .. psi_{H-1}: the weights of the current and past innovations in the
        // observation, y_t = ... + sum_j psi_j e_{t-j}, of the ARIMA(p, d, q) with AR
        // coefficients phi and MA coefficients theta (y_t = phi_1 y_{t-1} + ... + e_t +
        // theta_1 e_{t-1} + ...). The AR operator is phi(B) (1 - B)^d (1 - B^S)^D, multiplied
        // out.
        //   requires: phi holds p values, theta q values, d >= 0, H >= 0; S >= 1 when D > 0
        std::vector<double> psi_weights(const std::vector<double>& phi,
                                        const std::vector<double>& theta, int32_t d, int64_t H,
                                        int32_t S = 0, int32_t D = 0);

        // One prediction interval per forecast at one level.
        struct interval_band
        {
            double level = 0.0;         // percent, e.g. 95
            std::vector<double> lower;
            std::vector<double> upper;
        };

        // The standard normal quantile z with P(|Z| <= z) = level / 100 (Boost.Math).
        //   requires: 0 < level < 100
        double two_sided_normal_quantile(double level);

        // forecast[h] -+ z sigma sqrt(psi_0^2 + ... + psi_h^2) for each level: Gaussian
        // errors with the fitted sigma, parameter uncertainty ignored.
        //   requires: psi holds at least forecast.size() weights; each level in (0, 100)
        std::vector<interval_band> prediction_intervals(const std::vector<double>& forecast,
                                                        const std::vector<double>& psi,
                                                        double sigma,
                                                        const std::vector<double>& levels);

        // forecast[h] -+ z spread[h] for each level: Gaussian forecast errors of the
        // standard deviations given.
        //   requires: spread as long as forecast; each level in (0, 100)
        std::vector<interval_band> intervals_from_spread(const std::vector<double>& forecast,
                                                         const std::vector<double>& spread,
                                                         const std::vector<double>& levels);
    }
}

#endif
