// Independent fits on separate threads: each thread has its own fit context, so fits per
// second should grow with the threads until the cores or the memory bus run out.
#include "simulated_series.h"

#include "armafit.h"

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

namespace
{
    void fits_on_threads(benchmark::State& state)
    {
        const int64_t n = state.range(0);
        // The same series on every thread (each its own copy), so every fit does the same
        // work and the scaling measures the threads alone.
        const std::vector<double> y = armafit_bench::simulated_series({0.6}, {0.3}, 10.0, n, 5);
        double params[5];
        for (auto _ : state)
        {
            for (double& v : params)
                v = 0.0;
            benchmark::DoNotOptimize(
                min_wrapper(1, 1, 0, y.data(), static_cast<int32_t>(n), params, 1, 0, 0));
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations());
    }

    void thread_counts(benchmark::internal::Benchmark* b)
    {
        const int all = static_cast<int>(std::thread::hardware_concurrency());
        for (int threads : {1, 2, 4})
            if (threads < all)
                b->Threads(threads);
        b->Threads(all > 0 ? all : 1);
    }
}

// ARMA(1,1) with mean from zero starts, the refit a host makes on every new bar.
BENCHMARK(fits_on_threads)
    ->ArgNames({"n"})
    ->Arg(1000)
    ->Arg(10000)
    ->Apply(thread_counts)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
