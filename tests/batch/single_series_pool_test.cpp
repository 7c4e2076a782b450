// One series on the pool: the automatic search's screen and a backtest's origins go through
// the pool's runner, and the result is the bits of the same analysis run one candidate and
// one origin after another, whatever the thread count and the order in which they finish.
// Built again under ThreadSanitizer (the tsan preset).
#include "batch/pool_runner.h"
#include "batch/worker_pool.h"

#include "analysis/accuracy/backtest.h"
#include "analysis/analyse_series.h"

#include "bit_pattern.h"
#include "series_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

using namespace armafit::analysis;
using armafit::batch::pool_runner;
using armafit::batch::worker_pool;
using armafit_test::bits;

namespace
{
    // The pool's runner with a pause before each body that varies with the index and the
    // seed, so that the bodies finish in another order on every seed; it notes the count of
    // each call.
    struct shuffled_runner
    {
        worker_pool pool;
        uint64_t seed;
        std::mutex lock;
        std::vector<int64_t> calls;

        shuffled_runner(int threads, uint64_t seed) : pool(threads), seed(seed) {}

        index_runner runner()
        {
            const index_runner on_pool = pool_runner(&pool);
            return [this, on_pool](int64_t count, const std::function<void(int64_t)>& body) {
                {
                    std::lock_guard<std::mutex> hold(lock);
                    calls.push_back(count);
                }
                on_pool(count, [this, &body](int64_t i) {
                    const uint64_t pause = (static_cast<uint64_t>(i) * 7919 + seed * 104729) % 13;
                    std::this_thread::sleep_for(std::chrono::microseconds(60 * pause));
                    body(i);
                });
            };
        }
    };

    // Every number of an analysis that the tool prints or ranks by, and the screen's
    // judgement of every candidate, as bit patterns.
    std::vector<uint64_t> numbers(const analysis_result& r)
    {
        std::vector<double> all = r.fit.params;
        for (double v : {r.fit.sigma, r.fit.neg_log_likelihood, r.fit.aic, r.fit.bic,
                         r.ljung_box.statistic, r.fit.roots.ar_modulus, r.fit.roots.ma_modulus})
            all.push_back(v);
        all.insert(all.end(), r.se.values.begin(), r.se.values.end());
        all.insert(all.end(), r.forecast.begin(), r.forecast.end());
        for (const interval_band& band : r.intervals)
        {
            all.insert(all.end(), band.lower.begin(), band.lower.end());
            all.insert(all.end(), band.upper.begin(), band.upper.end());
        }
        for (const candidate& c : r.candidates)
        {
            all.push_back(c.score);
            all.insert(all.end(), c.fit.params.begin(), c.fit.params.end());
        }
        for (const screened_candidate& s : r.choice.screen)
        {
            all.push_back(s.score);
            all.push_back(s.value);
            all.push_back(s.admissible ? 1.0 : 0.0);
            all.push_back(s.fitted ? 1.0 : 0.0);
            all.insert(all.end(), s.estimate.begin(), s.estimate.end());
        }
        std::vector<uint64_t> out = bits(all);
        out.push_back(static_cast<uint64_t>(r.fit.model.p));
        out.push_back(static_cast<uint64_t>(r.fit.model.q));
        out.push_back(static_cast<uint64_t>(r.diff));
        return out;
    }

    std::vector<uint64_t> numbers(const backtest_result& b)
    {
        std::vector<uint64_t> out;
        for (const backtest_origin& o : b.origins)
        {
            out.push_back(static_cast<uint64_t>(o.train_n));
            out.push_back(bits(o.scale));
            const std::vector<uint64_t> each = numbers(o.analysis);
            out.insert(out.end(), each.begin(), each.end());
        }
        std::vector<accuracy_measures> measures = b.by_horizon;
        measures.push_back(b.pooled);
        for (const accuracy_measures& m : measures)
        {
            for (double v : {m.mae, m.rmse, m.mape, m.smape, m.mase, m.bias})
                out.push_back(bits(v));
            for (const interval_accuracy& a : m.intervals)
                out.push_back(bits(a.winkler));
        }
        return out;
    }

    struct screen_case
    {
        const char* name;
        estimation_method method;
        search_kind search;
    };

    void PrintTo(const screen_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    class screen_on_the_pool : public testing::TestWithParam<screen_case>
    {
    };

    // ARMA(1,1) with mean, n = 400: d = 0, so both constant choices of the 15 orders up
    // to p + q <= 4 are screened, 30 candidates in five waves.
    TEST_P(screen_on_the_pool, the_same_bits_as_one_candidate_after_another)
    {
        const screen_case c = GetParam();
        const std::vector<double> y = armafit_test::simulate_arma11(400, 0.6, 0.3, 5.0, 1.0, 21);
        analysis_request request;
        request.automatic = true;
        request.rank_by = criterion::aicc;
        request.method = c.method;
        request.search = c.search;
        request.max_order = {4, 4, 4};
        request.horizon = 3;
        const analysis_result alone = analyse_series(y, request);
        ASSERT_EQ(alone.diff, 0);
        const size_t candidates = 2 * 15;
        if (c.search == search_kind::fast)
        {
            ASSERT_EQ(alone.choice.screen.size(), candidates);
        }
        const std::vector<uint64_t> expected = numbers(alone);
        for (int threads : {1, 4})
            for (uint64_t seed : {1, 2, 3})
            {
                SCOPED_TRACE(std::to_string(threads) + " threads, seed " + std::to_string(seed));
                shuffled_runner on_pool(threads, seed);
                const analysis_result r =
                    analyse_series(y, request, progress_callback(), on_pool.runner());
                EXPECT_EQ(numbers(r), expected);
                // The fast search sends the screen and then the fits through the runner,
                // each a call over every candidate (the fits of those not sent on return
                // at once); the exhaustive one only the fits.
                int64_t whole = 0;
                for (int64_t count : on_pool.calls)
                    whole += count == static_cast<int64_t>(candidates) ? 1 : 0;
                EXPECT_GE(whole, c.search == search_kind::fast ? 2 : 1);
            }
    }

    INSTANTIATE_TEST_SUITE_P(
        automatic_search, screen_on_the_pool,
        testing::Values(screen_case{"fast_by_css", estimation_method::css, search_kind::fast},
                        screen_case{"fast_by_css_ml", estimation_method::css_ml, search_kind::fast},
                        screen_case{"exhaustive_by_css", estimation_method::css,
                                    search_kind::exhaustive}),
        [](const testing::TestParamInfo<screen_case>& info) { return std::string(info.param.name); });

    struct backtest_case
    {
        const char* name;
        analysis_request request;
    };

    void PrintTo(const backtest_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    analysis_request plain_arma11()
    {
        analysis_request r;
        r.model.p = 1;
        r.model.q = 1;
        r.model.mean = true;
        return r;
    }

    analysis_request automatic_up_to_2()
    {
        analysis_request r;
        r.automatic = true;
        r.rank_by = criterion::aicc;
        r.method = estimation_method::css_ml;
        r.max_order = {2, 2, 2};
        return r;
    }

    class backtest_on_the_pool : public testing::TestWithParam<backtest_case>
    {
    };

    TEST_P(backtest_on_the_pool, the_same_bits_as_one_origin_after_another)
    {
        const std::vector<double> y = armafit_test::simulate_arma11(300, 0.5, 0.2, 3.0, 1.0, 33);
        const analysis_request request = GetParam().request;
        const backtest_plan plan = plan_for(request, 2, 9, 3);
        const backtest_result alone = backtest(y.data(), 300, request, plan);
        ASSERT_EQ(alone.origins.size(), 9u);
        const std::vector<uint64_t> expected = numbers(alone);
        for (int threads : {1, 4})
            for (uint64_t seed : {1, 2})
            {
                SCOPED_TRACE(std::to_string(threads) + " threads, seed " + std::to_string(seed));
                shuffled_runner on_pool(threads, seed);
                const backtest_result b = backtest(y.data(), 300, request, plan, on_pool.runner());
                EXPECT_EQ(numbers(b), expected);
                ASSERT_FALSE(on_pool.calls.empty());
                EXPECT_EQ(on_pool.calls.front(), 9) << "the origins, through the runner at once";
            }
    }

    INSTANTIATE_TEST_SUITE_P(
        origins, backtest_on_the_pool,
        testing::Values(backtest_case{"plain_fit", plain_arma11()},
                        backtest_case{"automatic_search", automatic_up_to_2()}),
        [](const testing::TestParamInfo<backtest_case>& info) { return std::string(info.param.name); });

    // A cancel check that throws stops a backtest whose origins run on the pool: the
    // exception comes out once every origin has ended, and nothing hangs.
    TEST(backtest_on_the_pool, a_throwing_cancel_check_stops_it)
    {
        struct stop_here
        {
        };
        const std::vector<double> y = armafit_test::simulate_arma11(300, 0.5, 0.2, 3.0, 1.0, 33);
        analysis_request request = automatic_up_to_2();
        std::mutex lock;
        int calls = 0;
        request.cancel = [&] {
            std::lock_guard<std::mutex> hold(lock);
            if (++calls > 5)
                throw stop_here();
        };
        shuffled_runner on_pool(4, 1);
        EXPECT_THROW(backtest(y.data(), 300, request, plan_for(request, 2, 9, 3), on_pool.runner()),
                     stop_here);
    }
}
