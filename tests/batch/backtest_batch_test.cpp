// Backtests of a batch on the pool: each series scores as its backtest alone on this thread,
// bit for bit and whatever the thread count, and a series too short for its origins fails
// alone. Built again under ThreadSanitizer (the tsan preset).
#include "batch/backtest_batch.h"

#include "bit_pattern.h"
#include "series_fixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace armafit::analysis;
using armafit::batch::backtest_batch;
using armafit::batch::backtest_outcome;
using armafit::batch::series_view;
using armafit::batch::worker_pool;
using armafit_test::bits;

namespace
{
    // The forecasts of every origin and the pooled and per-horizon measures, as bits.
    std::vector<uint64_t> numbers(const backtest_result& b)
    {
        std::vector<double> all;
        for (const backtest_origin& o : b.origins)
        {
            all.insert(all.end(), o.analysis.forecast.begin(), o.analysis.forecast.end());
            all.push_back(o.scale);
            for (const interval_band& band : o.analysis.intervals)
                all.insert(all.end(), band.upper.begin(), band.upper.end());
        }
        // A copy, so that the pooled measures can go through the same loop after the per-horizon
        // ones while b stays as it was.
        std::vector<accuracy_measures> measures = b.by_horizon;
        measures.push_back(b.pooled);
        for (const accuracy_measures& m : measures)
        {
            for (double v : {m.mae, m.rmse, m.mape, m.smape, m.mase, m.bias})
                all.push_back(v);
            for (const interval_accuracy& a : m.intervals)
                all.push_back(a.winkler);
        }
        // The six pooled measures are in here whatever the backtest holds, so the list is never
        // empty; the test below can therefore use an empty list to mark a series that failed.
        return bits(all);
    }

    TEST(backtest_batch, each_series_as_alone_on_any_thread_count)
    {
        std::vector<std::vector<double>> series;
        for (int i = 0; i < 10; ++i)
            series.push_back(armafit_test::simulate_arma11(40 + 5 * i, 0.5, 0.2, 3.0 * i, 1.0, 300 + i));
        // The last origin needs 3 values after it and the two before it each lie one value
        // earlier: 9 - 3 - 2 = 4.
        series[4].resize(9); // the first of 3 origins, 3 steps ahead, would have 4 values
        analysis_request request;
        request.select = true;
        request.max_p = 1;
        request.max_q = 1;
        request.model.mean = true;
        const backtest_plan plan{3, 3, 1, 1};
        std::vector<std::vector<uint64_t>> alone;
        for (const std::vector<double>& y : series)
        {
            if (y.size() == 9)
            {
                // Called directly, the backtest throws for the short series; the batch must
                // instead hand the failure over as text in out.error and still deliver the others.
                EXPECT_THROW(backtest(y.data(), 9, request, plan), std::invalid_argument);
                alone.push_back({});
            }
            else
                alone.push_back(numbers(backtest(y.data(), static_cast<int64_t>(y.size()), request, plan)));
        }
        for (int threads : {1, 4})
        {
            // A new pool for each thread count, while alone is computed once: both runs are held
            // against the same bits, and so against each other.
            worker_pool pool(threads);
            std::vector<int64_t> order;
            backtest_batch(
                pool, static_cast<int64_t>(series.size()),
                [&](int64_t i) {
                    const std::vector<double>& y = series[static_cast<size_t>(i)];
                    return series_view{y.data(), static_cast<int64_t>(y.size())};
                },
                request, plan,
                [&](int64_t i, backtest_outcome& out) {
                    order.push_back(i);
                    const size_t k = static_cast<size_t>(i);
                    // n is expected for the failed series too: 9 for series 4.
                    EXPECT_EQ(out.n, static_cast<int64_t>(series[k].size()));
                    // An empty entry stands for the series that threw above; only its error is
                    // checked, not its result.
                    if (alone[k].empty())
                        EXPECT_NE(out.error.find("too short"), std::string::npos) << out.error;
                    else
                    {
                        EXPECT_EQ(out.error, "");
                        EXPECT_EQ(numbers(out.result), alone[k]) << "series " << i;
                    }
                });
            // Catches an index left out or delivered twice as well as one out of turn; the checks
            // inside the callback cannot notice a series that never arrives.
            EXPECT_EQ(order, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        }
    }
}
