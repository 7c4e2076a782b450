// What giving the host its floating-point state back costs: the save, switch and restore
// that every min_wrapper call makes, alone, beside a whole ARMA(1,1) + mean fit at n = 100
// from zero starts, which pays it once.
#include "simulated_series.h"

#include "armafit.h"
#include "fit/fp_environment.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    void fp_state_save_and_restore(benchmark::State& state)
    {
        for (auto _ : state)
        {
            const armafit::fixed_fp_scope fixed_state;
            benchmark::ClobberMemory();
        }
    }

    void arma11_mean_fit_n100(benchmark::State& state)
    {
        const std::vector<double> y = armafit_bench::simulated_series({0.6}, {0.3}, 10.0, 100, 5);
        std::vector<double> params(5);
        for (auto _ : state)
        {
            std::fill(params.begin(), params.end(), 0.0);
            benchmark::DoNotOptimize(min_wrapper(1, 1, 0, y.data(), 100, params.data(), 1, 0, 0));
            benchmark::ClobberMemory();
        }
    }
}

BENCHMARK(fp_state_save_and_restore);
BENCHMARK(arma11_mean_fit_n100)->Unit(benchmark::kMicrosecond);
