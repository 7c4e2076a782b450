/*
 * Computes how forecast uncertainty grows with the horizon and turns it into bands around the
 * forecasts. psi_weights expands the ARIMA into weights on the innovations, prediction_intervals
 * accumulates their squares into a standard deviation for each horizon, and bands_of widens the
 * forecasts by the normal quantile of each level. intervals_from_spread enters at that last step,
 * for callers that already hold the standard deviations.
 */
#include "prediction_intervals.h"

#include <boost/math/distributions/normal.hpp>

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // a(B) = 1 - a_1 B - ... times (1 - B^lag): a'_i = a_i - a_{i-lag}, with a_0 = -1
            // and a_i = 0 beyond the last.
            std::vector<double> times_difference(const std::vector<double>& a, size_t lag)
            {
                // The degrees of the two factors add up, so the result is lag entries longer: a =
                // {0.5} with lag 1 becomes {1.5, -0.5}.
                std::vector<double> next(a.size() + lag);
                for (size_t i = 0; i < next.size(); ++i)
                {
                    const double here = i < a.size() ? a[i] : 0.0;
                    // a[i] holds a_{i+1}, so the coefficient lag places back is a[i - lag]. The
                    // cases i + 1 < lag and i + 1 == lag must come first, because there i - lag
                    // would wrap around in size_t.
                    const double before = i + 1 < lag ? 0.0 : i + 1 == lag ? -1.0 : a[i - lag];
                    next[i] = here - before;
                }
                return next;
            }
        }

        std::vector<double> psi_weights(const std::vector<double>& phi,
                                        const std::vector<double>& theta, int32_t d, int64_t H,
                                        int32_t S, int32_t D)
        {
            // a(B) = 1 - a_1 B - ... : phi(B) times (1 - B), d times, and (1 - B^S), D times.
            std::vector<double> a(phi);
            for (int32_t l = 0; l < d; ++l)
                a = times_difference(a, 1);
            for (int32_t l = 0; l < D; ++l)
                a = times_difference(a, static_cast<size_t>(S));
            std::vector<double> psi(static_cast<size_t>(H));
            // Each weight starts from its MA coefficient, 0 beyond the last, and adds the earlier
            // weights times the AR coefficients, so j has to ascend. With a = {1.5, -0.5} and
            // theta = {0.4}, psi_1 = 0.4 + 1.5 = 1.9 and psi_2 = 1.5 * 1.9 - 0.5 = 2.35.
            for (int64_t j = 0; j < H; ++j)
            {
                double value = 1.0;
                if (j > 0)
                    value = static_cast<size_t>(j) <= theta.size() ? theta[static_cast<size_t>(j - 1)] : 0.0;
                for (int64_t i = 1; i <= j && static_cast<size_t>(i) <= a.size(); ++i)
                    value = value + a[static_cast<size_t>(i - 1)] * psi[static_cast<size_t>(j - i)];
                psi[static_cast<size_t>(j)] = value;
            }
            return psi;
        }

        double two_sided_normal_quantile(double level)
        {
            const boost::math::normal_distribution<double> standard;
            // Level 95 leaves (100 - 95) / 200 = 0.025 in the upper tail, so z is about 1.96.
            // Passing the tail itself through complement avoids the rounding of 1 - 0.025, which
            // matters more as the level nears 100.
            return boost::math::quantile(boost::math::complement(standard, (100.0 - level) / 200.0));
        }

        namespace
        {
            // forecast[h] -+ z spread[h] for each level's z.
            std::vector<interval_band> bands_of(const std::vector<double>& forecast,
                                                const std::vector<double>& spread,
                                                const std::vector<double>& levels)
            {
                // The bands come out in the order of levels, repeated levels included, and each
                // has one lower and one upper value per forecast.
                std::vector<interval_band> bands;
                for (double level : levels)
                {
                    interval_band b;
                    b.level = level;
                    const double z = two_sided_normal_quantile(level);
                    for (size_t h = 0; h < forecast.size(); ++h)
                    {
                        b.lower.push_back(forecast[h] - z * spread[h]);
                        b.upper.push_back(forecast[h] + z * spread[h]);
                    }
                    bands.push_back(b);
                }
                return bands;
            }
        }

        std::vector<interval_band> prediction_intervals(const std::vector<double>& forecast,
                                                        const std::vector<double>& psi,
                                                        double sigma,
                                                        const std::vector<double>& levels)
        {
            // The h-step forecast error's standard deviation, the sum of squares in index order.
            std::vector<double> spread(forecast.size());
            double squares = 0.0;
            for (size_t h = 0; h < forecast.size(); ++h)
            {
                // squares carries over from one horizon to the next, so the spread never shrinks
                // as h grows. Index 0 is one step ahead and uses psi_0 alone: psi = {1, 0.5} and
                // sigma = 2 give 2, then 2 * sqrt(1.25), about 2.236.
                squares = squares + psi[h] * psi[h];
                spread[h] = sigma * std::sqrt(squares);
            }
            return bands_of(forecast, spread, levels);
        }

        std::vector<interval_band> intervals_from_spread(const std::vector<double>& forecast,
                                                         const std::vector<double>& spread,
                                                         const std::vector<double>& levels)
        {
            return bands_of(forecast, spread, levels);
        }
    }
}
