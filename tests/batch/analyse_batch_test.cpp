// The batch path: every series analysed on the pool gives the bits of the same series
// analysed alone on this thread, whatever the thread count, in input order, with failures
// kept to their series. Built again under ThreadSanitizer (the tsan preset).

#include "batch/analyse_batch.h"

#include "bit_pattern.h"
#include "series_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using armafit::analysis::analyse_series;
using armafit::analysis::analysis_request;
using armafit::analysis::analysis_result;
using armafit::batch::analyse_batch;
using armafit::batch::analyse_one;
using armafit::batch::batch_outcome;
using armafit::batch::series_view;
using armafit::batch::worker_pool;
using armafit_test::bits;

namespace
{
    // Every number of a result that the tool prints, as bit patterns.
    std::vector<uint64_t> numbers(const analysis_result& r)
    {
        // The parts are laid end to end without their lengths, so two results compare equal only
        // when they hold as many numbers in all, with the same bits at each place.
        std::vector<double> all = r.fit.params;
        for (double v : {r.fit.sigma, r.fit.neg_log_likelihood, r.fit.aic, r.fit.bic,
                         r.ljung_box.statistic, r.fit.roots.ar_modulus, r.fit.roots.ma_modulus})
            all.push_back(v);
        all.insert(all.end(), r.se.values.begin(), r.se.values.end());
        all.insert(all.end(), r.forecast.begin(), r.forecast.end());
        for (const auto& band : r.intervals)
        {
            all.insert(all.end(), band.lower.begin(), band.lower.end());
            all.insert(all.end(), band.upper.begin(), band.upper.end());
        }
        for (const auto& c : r.candidates)
            all.push_back(c.score);
        // Comparing integers instead of doubles makes a NaN equal to a NaN of the same bits and
        // sets 0.0 apart from -0.0; == on the doubles would do the opposite in both cases.
        std::vector<uint64_t> out = bits(all);
        out.push_back(static_cast<uint64_t>(r.fit.model.p));
        out.push_back(static_cast<uint64_t>(r.fit.model.q));
        out.push_back(static_cast<uint64_t>(r.fit.refits));
        return out;
    }

    struct batch_fixture : testing::Test
    {
        std::vector<std::vector<double>> series;
        analysis_request request;

        void SetUp() override
        {
            // The first argument runs from 50 to 141 and the second from 0.6 down to -0.44, so no
            // two series are made from the same arguments and a result delivered under the wrong
            // index should not match.
            for (int i = 0; i < 14; ++i)
                series.push_back(armafit_test::simulate_arma11(50 + 7 * i, 0.6 - 0.08 * i, 0.3,
                                                               5.0 * i, 1.0 + i, 100 + i));
            series[3] = {1.0, 2.0, 3.0};                                  // too short
            series[9][17] = std::numeric_limits<double>::quiet_NaN();      // not finite
            request.model.mean = true;
            request.select = true;
            request.max_p = 1;
            request.max_q = 1;
            request.horizon = 3;
        }

        std::vector<batch_outcome> run(int threads)
        {
            worker_pool pool(threads);
            std::vector<batch_outcome> out;
            analyse_batch(
                pool, static_cast<int64_t>(series.size()),
                [&](int64_t i) {
                    // A reference, not a copy: the view points into the fixture's series, which
                    // must stay in place and unchanged until analyse_batch returns.
                    const std::vector<double>& y = series[static_cast<size_t>(i)];
                    return series_view{y.data(), static_cast<int64_t>(y.size())};
                },
                request,
                [&](int64_t i, batch_outcome& o) {
                    // Before the push, out.size() is the number of outcomes delivered so far, so
                    // outcome i must arrive when exactly i are held. The push takes no lock and
                    // relies on deliveries coming one at a time.
                    EXPECT_EQ(static_cast<size_t>(i), out.size());
                    out.push_back(o);
                });
            return out;
        }
    };

    TEST_F(batch_fixture, every_series_as_analysed_alone_on_any_thread_count)
    {
        std::vector<std::vector<uint64_t>> alone(series.size());
        // Slots 3 and 9 stay empty; the loop over the outcomes skips them, and those two series
        // are checked by their error text instead.
        for (size_t i = 0; i < series.size(); ++i)
            if (i != 3 && i != 9)
                alone[i] = numbers(analyse_series(series[i], request));
        for (int threads : {1, 4, 8})
        {
            const std::vector<batch_outcome> got = run(threads);
            ASSERT_EQ(got.size(), series.size());
            for (size_t i = 0; i < series.size(); ++i)
            {
                EXPECT_EQ(got[i].n, static_cast<int64_t>(series[i].size()));
                if (i == 3 || i == 9)
                    continue;
                EXPECT_EQ(got[i].error, "") << "series " << i;
                EXPECT_EQ(numbers(got[i].result), alone[i]) << threads << " threads, series " << i;
            }
            // p = 1, q = 1, the mean and sigma make 4 parameters, and 3 values are not more than
            // 4.
            EXPECT_EQ(got[3].error,
                      "n = 3 is too short for ARMA(1,1) with mean (4 parameters with sigma need n > 4)");
            // The NaN sits at index 17 and the message counts observations from 1, hence 18.
            EXPECT_NE(got[9].error.find("observation 18 is not a finite number"), std::string::npos)
                << got[9].error;
        }
    }

    TEST_F(batch_fixture, one_selection_spread_over_the_pool_is_the_selection_alone)
    {
        const std::vector<double>& y = series[13];
        // Raised before the run alone, so that both runs search the same orders. The fixture is
        // built anew for each test, so the other test keeps its limits of 1.
        request.max_p = 2;
        request.max_q = 2;
        const std::vector<uint64_t> alone = numbers(analyse_series(y, request));
        worker_pool pool(4);
        const batch_outcome spread = analyse_one(y.data(), static_cast<int64_t>(y.size()), request, &pool);
        ASSERT_EQ(spread.error, "");
        EXPECT_EQ(numbers(spread.result), alone);
        // p and q each run from 0 to 2, which gives 3 * 3 = 9 candidates.
        EXPECT_EQ(spread.result.candidates.size(), 9u);
    }
}
