// Fits on sixteen threads at once must not disturb each other: every call gives the bits that
// the same call gives when the calls run one after another. Built once more under
// ThreadSanitizer (the tsan preset), which also reports any unsynchronised shared state.

#include "armafit.h"
#include "bit_pattern.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

using armafit_test::bits;

namespace
{
    const int thread_count = 16;
    const int rounds = 6;

    struct model
    {
        int32_t p, q;
        unsigned char has_mean, has_drift, has_quadratic;
        std::vector<double> starts;
    };

    struct fit_call
    {
        model m;
        const std::vector<double>* series;
    };

    // The models cover every path of a call: no search (k = 0), the single-variable search,
    // BOBYQA with and without trend terms, q > p, and starts that skip the search.
    const std::vector<model>& models()
    {
        static const std::vector<model> all = {
            {1, 1, 1, 0, 0, {0.3, 0.2, 0.0}},
            {0, 0, 1, 0, 0, {0.0}},
            {2, 0, 1, 0, 0, {0.1, 0.1, 0.0}},
            {0, 2, 1, 1, 0, {0.1, 0.1, 0.0, 0.0}},
            {0, 0, 0, 0, 0, {}},
            {1, 0, 0, 0, 0, {0.5}},
            {1, 2, 1, 0, 1, {0.2, 0.1, 0.1, 0.0, 0.0}},
            {1, 1, 1, 0, 0, {0.3, std::numeric_limits<double>::quiet_NaN(), 0.0}},
            {0, 1, 2, 0, 0, {1e103, 0.0}},
        };
        return all;
    }

    // A different ARMA(1,1) series with mean for each seed: its own length, noise and mean.
    std::vector<double> simulated_series(uint32_t seed)
    {
        uint64_t state = 0x9e3779b97f4a7c15ULL * (seed + 1);
        auto uniform = [&state] {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return static_cast<double>(state >> 11) * 0x1.0p-53 - 0.5;
        };
        const int n = 40 + 9 * static_cast<int>(seed);
        const double mean = 1.0 + 0.25 * seed, phi = 0.6 - 0.05 * seed, theta = 0.3;
        std::vector<double> y(n);
        double previous = 0.0, previous_noise = 0.0;
        for (int t = 0; t < n; ++t)
        {
            const double noise = uniform();
            previous = phi * previous + noise + theta * previous_noise;
            previous_noise = noise;
            y[t] = mean + previous;
        }
        return y;
    }

    // The return value, then params[0 .. k+1], as bit patterns.
    std::vector<uint64_t> run(const fit_call& c)
    {
        std::vector<double> params(c.m.starts);
        params.resize(params.size() + 2, 0.0);
        const double result =
            min_wrapper(c.m.p, c.m.q, 0, c.series->data(), static_cast<int32_t>(c.series->size()),
                        params.data(), c.m.has_mean, c.m.has_drift, c.m.has_quadratic);
        std::vector<uint64_t> out{bits(result)};
        for (double v : params)
            out.push_back(bits(v));
        return out;
    }

    // Runs calls[i] on thread i, rounds times each, all threads released at once; returns
    // the results of every round.
    std::vector<std::vector<std::vector<uint64_t>>>
    run_on_threads(const std::vector<std::vector<fit_call>>& calls)
    {
        std::vector<std::vector<std::vector<uint64_t>>> results(calls.size());
        std::atomic<int> waiting{static_cast<int>(calls.size())};
        std::vector<std::thread> threads;
        for (size_t i = 0; i < calls.size(); ++i)
            threads.emplace_back([&, i] {
                waiting.fetch_sub(1);
                while (waiting.load() > 0)
                    std::this_thread::yield();
                for (int r = 0; r < rounds; ++r)
                    for (const fit_call& c : calls[i])
                        results[i].push_back(run(c));
            });
        for (std::thread& t : threads)
            t.join();
        return results;
    }
}

TEST(concurrency, sixteen_threads_on_different_series_match_the_serial_results)
{
    std::vector<std::vector<double>> series;
    for (int i = 0; i < thread_count; ++i)
        series.push_back(simulated_series(static_cast<uint32_t>(i)));

    // Thread i fits its own series with three models, so the calls of one thread also
    // change the model and the series length from one call to the next.
    const std::vector<model>& all = models();
    std::vector<std::vector<fit_call>> calls(thread_count);
    for (int i = 0; i < thread_count; ++i)
        for (int j = 0; j < 3; ++j)
            calls[i].push_back({all[(i + 4 * j) % all.size()], &series[i]});

    std::vector<std::vector<std::vector<uint64_t>>> serial(thread_count);
    for (int i = 0; i < thread_count; ++i)
        for (const fit_call& c : calls[i])
            serial[i].push_back(run(c));

    const auto threaded = run_on_threads(calls);
    for (int i = 0; i < thread_count; ++i)
    {
        ASSERT_EQ(threaded[i].size(), rounds * calls[i].size());
        for (size_t r = 0; r < threaded[i].size(); ++r)
        {
            const size_t j = r % calls[i].size();
            EXPECT_EQ(threaded[i][r], serial[i][j])
                << "thread " << i << ", round " << r / calls[i].size() << ", model " << j;
        }
    }
    // The serial results are real fits: every call returned 1.0, the fits differ between
    // series, and the NaN start of thread 7's first call came back as it went in.
    for (int i = 0; i < thread_count; ++i)
        for (const std::vector<uint64_t>& r : serial[i])
            EXPECT_EQ(r[0], bits(1.0));
    EXPECT_NE(serial[0][0], serial[9][0]) << "one model on two series gives two fits";
    ASSERT_TRUE(std::isnan(calls[7][0].m.starts[1]));
    for (size_t s = 0; s < calls[7][0].m.starts.size(); ++s)
        EXPECT_EQ(serial[7][0][1 + s], bits(calls[7][0].m.starts[s]));
}

TEST(concurrency, sixteen_threads_reading_one_series_match_the_serial_result)
{
    // One buffer that every thread reads at the same time: the library only reads it.
    const std::vector<double> shared = simulated_series(3);
    std::vector<std::vector<fit_call>> calls(thread_count);
    for (int i = 0; i < thread_count; ++i)
        calls[i].push_back({models()[i % models().size()], &shared});

    const auto threaded = run_on_threads(calls);
    for (int i = 0; i < thread_count; ++i)
    {
        const std::vector<uint64_t> serial = run(calls[i][0]);
        for (int r = 0; r < rounds; ++r)
            EXPECT_EQ(threaded[i][r], serial) << "thread " << i << ", round " << r;
    }
}
