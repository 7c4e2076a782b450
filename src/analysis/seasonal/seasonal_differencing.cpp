/*
 * Differences a series at lag S, D times over, and undoes this on forecasts. The inverse keeps
 * nothing from the forward pass but works out the end of each level again from y, so both need the
 * same y, S and D.
 */
#include "seasonal_differencing.h"

#include "analysis/differencing.h"

#include <algorithm>
#include <cstddef>

namespace armafit
{
    namespace analysis
    {
        std::vector<double> seasonal_difference(const double* y, int64_t n, int32_t S, int32_t D)
        {
            std::vector<double> u(y, y + n);
            const std::size_t lag = static_cast<std::size_t>(S);
            for (int32_t level = 0; level < D; ++level)
            {
                // Ascending s lets this run in place, as u[s + lag] still holds the previous
                // level's value when read. With S = 2, 1 2 4 7 gives 3 5, and the two leftover
                // slots are cut off.
                for (std::size_t s = 0; s + lag < u.size(); ++s)
                {
                    const double later = u[s + lag], earlier = u[s];
                    u[s] = later - earlier;
                    // u[s] now reaches from y[s] to y[s + (level + 1) S].
                    check_difference(u[s], later, earlier,
                                     static_cast<int64_t>(s) + (int64_t{level} + 1) * S + 1,
                                     "seasonal difference", S);
                }
                u.resize(u.size() - lag);
            }
            return u;
        }

        std::vector<double> seasonal_integrate(const std::vector<double>& u_forecasts,
                                               const double* y, int64_t n, int32_t S, int32_t D)
        {
            if (D == 0)
                return u_forecasts;
            // levels[l]: the last S values of y seasonally differenced l times, then its
            // forecasts as they are made, so that step h reads the value S steps before it.
            const std::size_t lag = static_cast<std::size_t>(S);
            // Each differencing uses up S values, so D + 1 cycles leave 2 S at the last level
            // copied; a shorter y still has more than S there, since S D < n.
            const int64_t tail_first = std::max<int64_t>(n - int64_t{S} * (D + 1), 0);
            std::vector<double> level(y + tail_first, y + n);
            std::vector<std::vector<double>> levels;
            for (int32_t l = 0; l < D; ++l)
            {
                // Copied before the loop below overwrites level with its difference.
                levels.emplace_back(level.end() - static_cast<std::ptrdiff_t>(lag), level.end());
                for (std::size_t s = 0; s + lag < level.size(); ++s)
                    level[s] = level[s + lag] - level[s];
                level.resize(level.size() - lag);
            }
            std::vector<double> out(u_forecasts);
            for (std::size_t h = 0; h < out.size(); ++h)
            {
                double value = out[h];
                for (int32_t l = D - 1; l >= 0; --l)
                {
                    std::vector<double>& known = levels[static_cast<std::size_t>(l)];
                    // Read before the push_back, which shifts the lag. With S = 2, known 4 7 and
                    // differences 3 5 3, the forecasts are 7, 12 and 10, the third built on the
                    // first.
                    value = known[known.size() - lag] + value;
                    known.push_back(value);
                }
                out[h] = value;
            }
            return out;
        }
    }
}
