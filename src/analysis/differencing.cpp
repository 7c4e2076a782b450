/*
 * Takes the d-th difference of a series and turns forecasts of the differenced series back into
 * forecasts of the series itself. difference loses one value per level, while integrate needs just
 * the last d + 1 observations, so n must exceed d there. They share no state: integrate must get
 * the same undifferenced series and d that the forecasts rest on.
 */
#include "differencing.h"

#include "analysis_error.h"

#include <cstddef>
#include <string>

namespace armafit
{
    namespace analysis
    {
        void refuse_difference(int64_t observation, const char* which, int64_t lag)
        {
            throw analysis_error("observation " + std::to_string(observation) + ": its " + which +
                                 " at lag " + std::to_string(lag) +
                                 " overflows (is not a finite number), so the series cannot be "
                                 "differenced");
        }

        std::vector<double> difference(const double* y, int64_t n, int32_t d, int64_t first)
        {
            std::vector<double> w(y, y + n);
            for (int32_t level = 0; level < d; ++level)
            {
                const char* which = level == 0 ? "difference" : "second difference";
                for (std::size_t s = 0; s + 1 < w.size(); ++s)
                {
                    const double later = w[s + 1], earlier = w[s];
                    // Ascending s lets this work in place: w[s + 1] still holds the previous
                    // level's value when w[s] is overwritten.
                    w[s] = later - earlier;
                    // w[s] now reaches from y[s] to y[s + level + 1].
                    check_difference(w[s], later, earlier,
                                     first + static_cast<int64_t>(s) + level + 2, which, 1);
                }
                // The last slot has no successor and still holds the previous level's value.
                w.pop_back();
            }
            return w;
        }

        std::vector<double> integrate(const std::vector<double>& w_forecasts, const double* y,
                                      int64_t n, int32_t d)
        {
            // last[l]: the last value of y differenced l times, from the final d + 1
            // observations.
            const std::vector<double> tail = std::vector<double>(y + n - d - 1, y + n);
            std::vector<double> last(static_cast<std::size_t>(d) + 1);
            std::vector<double> level(tail);
            for (int32_t l = 0; l <= d; ++l)
            {
                last[static_cast<std::size_t>(l)] = level.back();
                for (std::size_t s = 0; s + 1 < level.size(); ++s)
                    level[s] = level[s + 1] - level[s];
                level.pop_back();
            }
            std::vector<double> out(w_forecasts);
            for (std::size_t h = 0; h < out.size(); ++h)
            {
                // From the most differenced level down to y itself.
                double value = out[h];
                // With d = 2 and y ending 1, 3, 6, last starts as 6, 3, 1; a first forecast of 2
                // gives 3 + 2 = 5, then 6 + 5 = 11.
                for (int32_t l = d - 1; l >= 0; --l)
                {
                    value = last[static_cast<std::size_t>(l)] + value;
                    // The next h builds on this value, so forecasts must be taken in time order.
                    last[static_cast<std::size_t>(l)] = value;
                }
                out[h] = value;
            }
            return out;
        }
    }
}
