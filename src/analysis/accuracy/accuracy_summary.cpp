/*
 * Condenses the accuracy measures of many series into one mean and median per measure, and does
 * the same for each interval level. summarise_accuracy picks each measure with a small lambda and
 * hands it to summary_of, which drops NaN values and does the arithmetic. Because of that
 * dropping, each measure may rest on a different number of series, which its own series field
 * records.
 */
#include "accuracy_summary.h"

#include "analysis/scaling.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            const double nan = std::numeric_limits<double>::quiet_NaN();

            measure_summary summary_of(const std::vector<accuracy_measures>& per_series,
                                       const std::function<double(const accuracy_measures&)>& measure)
            {
                std::vector<double> values;
                for (const accuracy_measures& m : per_series)
                {
                    const double v = measure(m);
                    if (!std::isnan(v))
                        values.push_back(v);
                }
                measure_summary s;
                s.series = static_cast<int64_t>(values.size());
                // Without this exit the mean would divide by zero and the median would index an
                // empty vector.
                if (values.empty())
                {
                    s.mean = s.median = nan;
                    return s;
                }
                // The sums at the values' own scale, where they cannot overflow; the scale is
                // exact, so ordinary values give the unscaled bits.
                const int64_t count = static_cast<int64_t>(values.size());
                // The same exponent e must be given back by ldexp to both the mean and the median,
                // since values stays scaled from here on.
                const int e = exact_scale_exponent(values.data(), count);
                scale_in_place(values.data(), count, e);
                double sum = 0.0;
                for (double v : values)
                    sum += v;
                s.mean = std::ldexp(sum / static_cast<double>(count), e);
                // Sorting has to wait until the sum is done, because the order of additions
                // affects the rounding of the mean. For the median, 1, 2, 3, 10 gives half = 2 and
                // (2 + 3) / 2 = 2.5, while 1, 3, 4 gives half = 1 and the value 3.
                std::sort(values.begin(), values.end());
                const size_t half = values.size() / 2;
                s.median = std::ldexp(values.size() % 2 ? values[half]
                                                        : (values[half - 1] + values[half]) / 2.0,
                                      e);
                return s;
            }
        }

        accuracy_summary summarise_accuracy(const std::vector<accuracy_measures>& per_series,
                                            const std::vector<double>& levels)
        {
            accuracy_summary out;
            out.series = static_cast<int64_t>(per_series.size());
            // The total must be complete before the interval loop, which divides by it.
            for (const accuracy_measures& m : per_series)
                out.count += m.count;
            out.mae = summary_of(per_series, [](const accuracy_measures& m) { return m.mae; });
            out.rmse = summary_of(per_series, [](const accuracy_measures& m) { return m.rmse; });
            out.mape = summary_of(per_series, [](const accuracy_measures& m) { return m.mape; });
            out.smape = summary_of(per_series, [](const accuracy_measures& m) { return m.smape; });
            out.mase = summary_of(per_series, [](const accuracy_measures& m) { return m.mase; });
            out.bias = summary_of(per_series, [](const accuracy_measures& m) { return m.bias; });
            // Index i addresses levels and the intervals of every series alike, without a bounds
            // check, so both must list the levels in the same order.
            for (size_t i = 0; i < levels.size(); ++i)
            {
                interval_summary s;
                s.level = levels[i];
                s.coverage = summary_of(per_series,
                                        [i](const accuracy_measures& m) { return m.intervals[i].coverage; });
                s.winkler = summary_of(per_series,
                                       [i](const accuracy_measures& m) { return m.intervals[i].winkler; });
                int64_t covered = 0;
                for (const accuracy_measures& m : per_series)
                    covered += m.intervals[i].covered;
                // Pooling weights each series by its forecasts, unlike the mean in s.coverage,
                // which weights series equally. With 90 of 100 covered in one series and 0 of 10
                // in another, this is 90 / 110, about 0.82. With no forecasts scored it is NaN.
                s.pooled_coverage = out.count > 0
                                        ? static_cast<double>(covered) / static_cast<double>(out.count)
                                        : nan;
                out.intervals.push_back(s);
            }
            return out;
        }
    }
}
