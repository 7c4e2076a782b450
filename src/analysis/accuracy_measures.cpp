/*
 * Accumulates forecast errors into running sums and turns the sums into accuracy measures. Sums
 * start sized for a list of interval levels, take forecasts one at a time or from another set of
 * sums, and are divided by their counts only at the end. Percentage measures keep counts of their
 * own, since a forecast can be scored for the absolute error yet have no defined ratio. The MASE
 * denominator is computed separately from a training series and passed in with each forecast, so
 * forecasts from different origins can share one set of sums.
 */
#include "accuracy_measures.h"

#include <cmath>
#include <limits>

namespace armafit
{
    namespace analysis
    {
        // The per-level vectors must be as long as levels, because the other functions index all
        // three together.
        accuracy_sums empty_sums(const std::vector<double>& levels)
        {
            accuracy_sums s;
            s.levels = levels;
            s.covered.assign(levels.size(), 0);
            s.winkler.assign(levels.size(), 0.0);
            return s;
        }

        void add_forecast(accuracy_sums& s, double actual, double forecast, double scale,
                          const double* lower, const double* upper)
        {
            // A gap among the values held out has nothing to score.
            if (std::isnan(actual))
                return;
            const double e = actual - forecast;
            const double abs_e = std::fabs(e);
            s.count += 1;
            s.abs_error += abs_e;
            s.squared_error += e * e;
            s.error += e;
            // Divided per forecast, as each may come from a different training part. A scale of 0
            // gives infinity, or NaN when the error is 0 too.
            s.scaled_abs_error += abs_e / scale;
            if (actual != 0.0)
            {
                s.mape_count += 1;
                s.percentage_error += 100.0 * abs_e / std::fabs(actual);
            }
            // Zero only when actual and forecast are both 0, which would be 0 / 0. An actual of 0
            // with a forecast of 5 still counts, at the maximum of 200.
            const double size = std::fabs(actual) + std::fabs(forecast);
            if (size != 0.0)
            {
                s.smape_count += 1;
                s.symmetric_error += 200.0 * abs_e / size;
            }
            for (size_t i = 0; i < s.levels.size(); ++i)
            {
                // 2 / alpha written as 200 / (100 - level), exact for the usual levels.
                const double penalty = 200.0 / (100.0 - s.levels[i]);
                // The width is always charged, and a miss adds its distance times the penalty. At
                // level 95 the penalty is 40, so bounds 8 and 12 with an actual of 13 score 4 + 40
                // * 1 = 44. An actual equal to a bound counts as covered.
                double score = upper[i] - lower[i];
                if (actual < lower[i])
                    score += penalty * (lower[i] - actual);
                else if (actual > upper[i])
                    score += penalty * (actual - upper[i]);
                else
                    s.covered[i] += 1;
                s.winkler[i] += score;
            }
        }

        void add_sums(accuracy_sums& a, const accuracy_sums& b)
        {
            a.count += b.count;
            a.abs_error += b.abs_error;
            a.squared_error += b.squared_error;
            a.error += b.error;
            a.scaled_abs_error += b.scaled_abs_error;
            a.mape_count += b.mape_count;
            a.percentage_error += b.percentage_error;
            a.smape_count += b.smape_count;
            a.symmetric_error += b.symmetric_error;
            // Indexed by a's levels without a check, so b must have at least as many, in the same
            // order.
            for (size_t i = 0; i < a.levels.size(); ++i)
            {
                a.covered[i] += b.covered[i];
                a.winkler[i] += b.winkler[i];
            }
        }

        namespace
        {
            // Gives NaN for a count of 0, so a measure with nothing behind it cannot be mistaken
            // for a perfect 0.
            double mean(double sum, int64_t count)
            {
                return count > 0 ? sum / static_cast<double>(count)
                                 : std::numeric_limits<double>::quiet_NaN();
            }
        }

        accuracy_measures measures_of(const accuracy_sums& s, int e)
        {
            accuracy_measures m;
            m.count = s.count;
            // The root of a mean of squares at 2^-2e is the root at 2^-e: 2^e takes it back.
            m.mae = std::ldexp(mean(s.abs_error, s.count), e);
            // The root is taken before scaling back: with e = 3 a mean square of 4 gives 2, then
            // 16. Scaling the mean square first would need 2^2e.
            m.rmse = std::ldexp(std::sqrt(mean(s.squared_error, s.count)), e);
            // A ratio of two values in the same unit, so the power of two has already cancelled.
            m.mape = mean(s.percentage_error, s.mape_count);
            m.mape_count = s.mape_count;
            m.smape = mean(s.symmetric_error, s.smape_count);
            m.smape_count = s.smape_count;
            m.mase = mean(s.scaled_abs_error, s.count);
            m.bias = std::ldexp(mean(s.error, s.count), e);
            for (size_t i = 0; i < s.levels.size(); ++i)
            {
                interval_accuracy a;
                a.level = s.levels[i];
                a.covered = s.covered[i];
                a.coverage = mean(static_cast<double>(s.covered[i]), s.count);
                a.winkler = std::ldexp(mean(s.winkler[i], s.count), e);
                m.intervals.push_back(a);
            }
            return m;
        }

        double naive_scale(const double* y, int64_t n, int32_t period)
        {
            // Pairs with a gap in them are left out; without gaps every pair counts.
            double sum = 0.0;
            int64_t pairs = 0;
            // Starts at period so that t - period is never negative; a series no longer than the
            // period skips the loop and gives NaN.
            for (int64_t t = period; t < n; ++t)
            {
                const double change = std::fabs(y[t] - y[t - period]);
                // One gap removes up to two pairs. With period 1 the values 1, 3, NaN, 6, 10 leave
                // the changes 2 and 4, a mean of 3.
                if (std::isnan(change))
                    continue;
                sum += change;
                ++pairs;
            }
            return mean(sum, pairs);
        }
    }
}
