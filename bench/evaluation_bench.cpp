// One evaluation of the vector objective (neg_log_likelihood after load_fit_context, the
// path the optimiser takes) in ns per observation, timed alternately with the bare
// dependency chain that the fixed order of operations forces on the same n, so that the
// ratio of the two is immune to the drift of a shared machine. The Time column is the
// mean per evaluation; the counters come from the fastest batch of each.
#include "simulated_series.h"

#include "fit/fit_context.h"
#include "fit/parameter_layout.h"
#include "model/objectives.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
    using clock_type = std::chrono::steady_clock;

    // The chains take their data and coefficient through noinline calls on runtime arrays,
    // so the compiler can neither fold them nor see a pattern in the values.

    // q = 0: the sum of squares itself, one add per observation.
    __attribute__((noinline)) double sum_of_squares_chain(const double* r, int64_t n)
    {
        double S = 0.0;
        for (int64_t t = 0; t < n; ++t)
            S = S + r[t] * r[t];
        return S;
    }

    // q = 1: e = v - theta*e, a multiply then a subtract per observation.
    __attribute__((noinline)) double ma1_chain(const double* v, int64_t n, double theta)
    {
        double e = 0.0;
        for (int64_t t = 0; t < n; ++t)
            e = v[t] - theta * e;
        return e;
    }

    // q >= 2: the MA sum ends with + theta1*e, so a multiply, an add and a subtract.
    __attribute__((noinline)) double ma_chain(const double* v, const double* w, int64_t n,
                                              double theta)
    {
        double e = 0.0;
        for (int64_t t = 0; t < n; ++t)
            e = v[t] - (w[t] + theta * e);
        return e;
    }

    std::vector<double> uniform_values(int64_t n, uint64_t seed)
    {
        std::mt19937_64 engine(seed);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        std::vector<double> v(static_cast<std::size_t>(n));
        for (double& x : v)
            x = value(engine);
        return v;
    }

    void evaluation_against_chain(benchmark::State& state)
    {
        const int32_t p = static_cast<int32_t>(state.range(0));
        const int32_t q = static_cast<int32_t>(state.range(1));
        const int64_t n = state.range(2);
        const std::vector<double> phi_all{0.5, -0.2, 0.1}, theta_all{0.4, 0.2};
        const std::vector<double> phi(phi_all.begin(), phi_all.begin() + p);
        const std::vector<double> theta(theta_all.begin(), theta_all.begin() + q);
        const std::vector<double> y = armafit_bench::simulated_series(phi, theta, 10.0, n, 7);

        armafit::fit_context& ctx = armafit::current_fit_context();
        armafit::load_fit_context(ctx, p, q, y.data(), static_cast<int32_t>(n), 1, 0, 0);
        armafit::column_vector x(p + q + 1);
        for (int32_t j = 0; j < p; ++j)
            x(j) = phi[j] * 0.9;
        for (int32_t j = 0; j < q; ++j)
            x(p + j) = theta[j] * 0.9;
        x(p + q) = 9.5;

        const std::vector<double> v = uniform_values(n, 11), w = uniform_values(n, 13);
        const double chain_theta = v[0] * 0.5; // |theta| < 1, unknown at compile time
        auto chain = [&]() {
            if (q == 0)
                return sum_of_squares_chain(v.data(), n);
            if (q == 1)
                return ma1_chain(v.data(), n, chain_theta);
            return ma_chain(v.data(), w.data(), n, chain_theta);
        };

        // Batches of about 10^4 observations keep the clock's own cost out of the figures.
        const int64_t batch = n >= 10000 ? 1 : 10000 / n;
        benchmark::DoNotOptimize(armafit::neg_log_likelihood(x));
        benchmark::DoNotOptimize(chain());
        // The fastest batch of each is the one least disturbed by other work on a shared
        // machine; the ratio of the two fastest is what we compare.
        double fastest_evaluation = HUGE_VAL, fastest_chain = HUGE_VAL;
        for (auto _ : state)
        {
            const auto t0 = clock_type::now();
            for (int64_t b = 0; b < batch; ++b)
                benchmark::DoNotOptimize(armafit::neg_log_likelihood(x));
            const auto t1 = clock_type::now();
            for (int64_t b = 0; b < batch; ++b)
                benchmark::DoNotOptimize(chain());
            const auto t2 = clock_type::now();
            const double e_s = std::chrono::duration<double>(t1 - t0).count();
            fastest_evaluation = std::min(fastest_evaluation, e_s);
            fastest_chain =
                std::min(fastest_chain, std::chrono::duration<double>(t2 - t1).count());
            state.SetIterationTime(e_s / static_cast<double>(batch));
        }
        const double observations = static_cast<double>(batch) * static_cast<double>(n);
        state.counters["ns_per_obs"] = fastest_evaluation * 1e9 / observations;
        state.counters["chain_ns_per_obs"] = fastest_chain * 1e9 / observations;
        state.counters["ratio"] = fastest_evaluation / fastest_chain;
    }

    void orders_and_lengths(benchmark::internal::Benchmark* b)
    {
        const int pq[][2] = {{1, 0}, {0, 1}, {1, 1}, {2, 2}, {3, 2}};
        for (const auto& m : pq)
            for (int64_t n : {1000, 100000, 1000000})
                b->Args({m[0], m[1], n});
    }
}

BENCHMARK(evaluation_against_chain)
    ->ArgNames({"p", "q", "n"})
    ->Apply(orders_and_lengths)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
