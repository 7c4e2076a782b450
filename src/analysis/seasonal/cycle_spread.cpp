/*
 * Compares how steady the seasonal swing is across whole cycles, in absolute terms and relative to
 * each cycle's mean. One pass collects both measures per cycle, and each list is then reduced to
 * its coefficient of variation.
 */
#include "cycle_spread.h"

#include <cmath>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            double mean_of(const std::vector<double>& v)
            {
                double sum = 0.0;
                for (double x : v)
                    sum += x;
                return sum / static_cast<double>(v.size());
            }

            double sd_of(const std::vector<double>& v, double mean)
            {
                double sum = 0.0;
                for (double x : v)
                    sum += (x - mean) * (x - mean);
                return std::sqrt(sum / static_cast<double>(v.size() - 1));
            }

            double cv_of(const std::vector<double>& v)
            {
                const double m = mean_of(v);
                return sd_of(v, m) / m;
            }
        }

        cycle_spread spread_of_cycles(const double* y, int64_t n, int32_t S)
        {
            cycle_spread c;
            c.cycles = n / S;
            if (c.cycles < 3)
                return c;
            // Skips the oldest values so that the last cycle ends at y[n - 1]: n = 40 and S = 12
            // give 3 cycles starting at index 4.
            const int64_t first = n - c.cycles * S;
            std::vector<double> sd, ratio, cycle(static_cast<size_t>(S));
            for (int64_t i = 0; i < c.cycles; ++i)
            {
                for (int32_t j = 0; j < S; ++j)
                {
                    cycle[static_cast<size_t>(j)] = y[first + i * S + j];
                    // Written as a negation so that a NaN is refused too; measured stays false,
                    // though cycles is already set.
                    if (!(cycle[static_cast<size_t>(j)] > 0.0))
                        return c;
                }
                const double m = mean_of(cycle);
                sd.push_back(sd_of(cycle, m));
                ratio.push_back(sd.back() / m);
            }
            // A zero mean here would make both coefficients 0 / 0.
            if (!(mean_of(sd) > 0.0))
                return c;
            c.measured = true;
            // Deviations {1, 2, 3} on means {10, 20, 30} give level_cv = 0.5 and log_cv = 0: the
            // swing grows with the level.
            c.level_cv = cv_of(sd);
            c.log_cv = cv_of(ratio);
            return c;
        }
    }
}
