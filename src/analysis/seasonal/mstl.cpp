#include "mstl.h"

#include "analysis/analysis_error.h"

#include <algorithm>
#include <string>

// Bandara, Hyndman and Bergmeir (2021): a running deseasonalised series from which each
// season in turn is taken back out by stl, after its previous estimate is added back in.
namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // The kept periods ascending, each with its seasonal span.
            struct mstl_plan
            {
                std::vector<int32_t> periods, spans;
            };

            mstl_plan plan_of(int64_t n, const mstl_options& o)
            {
                if (o.periods.empty())
                    throw analysis_error("a multiple seasonal decomposition needs at least one period");
                for (int32_t p : o.periods)
                    if (p < 2)
                        throw analysis_error("every period must be at least 2, not " + std::to_string(p));
                if (o.iterate < 1)
                    throw analysis_error("the decomposition needs at least 1 iteration, not " +
                                         std::to_string(o.iterate));
                mstl_plan plan;
                plan.periods = o.periods;
                std::sort(plan.periods.begin(), plan.periods.end());
                // Fewer than two full cycles leave a cycle-subseries of one point: nothing to smooth.
                while (!plan.periods.empty() && 2 * static_cast<int64_t>(plan.periods.back()) >= n)
                    plan.periods.pop_back();
                if (plan.periods.empty())
                    throw analysis_error("a series of " + std::to_string(n) +
                                         " observations holds fewer than two full cycles of every period");
                const size_t k = plan.periods.size();
                if (o.seasonal.size() > 1 && o.seasonal.size() < k)
                    throw analysis_error("the decomposition has " + std::to_string(k) + " periods but " +
                                         std::to_string(o.seasonal.size()) + " seasonal spans");
                for (size_t i = 0; i < k; ++i)
                    plan.spans.push_back(o.seasonal.empty()       ? 7 + 4 * static_cast<int32_t>(i + 1)
                                         : o.seasonal.size() == 1 ? o.seasonal[0]
                                                                  : o.seasonal[i]);
                return plan;
            }
        }

        mstl_decomposition mstl(const double* y, int64_t n, const mstl_options& options)
        {
            const mstl_plan plan = plan_of(n, options);
            const size_t un = static_cast<size_t>(n), k = plan.periods.size();
            mstl_decomposition d;
            d.periods = plan.periods;
            d.seasonal.assign(k, std::vector<double>(un, 0.0));
            std::vector<double> deseasonalised(y, y + un);
            // A second pass over a single season would only decompose y again, less rounding.
            const int32_t passes = k == 1 ? 1 : options.iterate;
            stl_options o = options.stl;
            for (int32_t pass = 0; pass < passes; ++pass)
                for (size_t j = 0; j < k; ++j)
                {
                    std::vector<double>& s = d.seasonal[j];
                    for (size_t t = 0; t < un; ++t)
                        deseasonalised[t] = deseasonalised[t] + s[t];
                    o.period = plan.periods[j];
                    o.seasonal = plan.spans[j];
                    stl_decomposition fit = stl(deseasonalised.data(), n, o);
                    s = std::move(fit.seasonal);
                    for (size_t t = 0; t < un; ++t)
                        deseasonalised[t] = deseasonalised[t] - s[t];
                    if (pass + 1 == passes && j + 1 == k)
                        d.trend = std::move(fit.trend);
                }
            d.remainder.resize(un);
            for (size_t t = 0; t < un; ++t)
            {
                // Seasons before trend, so that a single period leaves stl's remainder bit for bit.
                double r = y[t];
                for (size_t j = 0; j < k; ++j)
                    r = r - d.seasonal[j][t];
                d.remainder[t] = r - d.trend[t];
            }
            return d;
        }
    }
}
