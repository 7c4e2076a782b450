// The regression with ARMA(2,1) errors on n = 4000 values and m sine and cosine columns: one
// evaluation of regression_likelihood (the filter of y and every column, then least squares)
// and a whole fit_regression from zeros, for m = 1, 4, 20 and 40.
#include "simulated_series.h"

#include "analysis/likelihood/regression_fit.h"
#include "analysis/likelihood/regression_likelihood.h"
#include "analysis/likelihood/regression_terms.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    const int64_t n = 4000;

    // Pairs of harmonics of a weekly period of hourly values, sine then cosine, and y their
    // sum with unit weights plus the ARMA(2,1) errors.
    regression_design design_of(int64_t m)
    {
        const double pi = 3.141592653589793;
        regressors x;
        x.rows = n;
        x.columns = m;
        for (int64_t c = 0; c < m; ++c)
        {
            const double h = static_cast<double>(c / 2 + 1);
            for (int64_t t = 0; t < n; ++t)
            {
                const double angle = 2.0 * pi * h * static_cast<double>(t) / 336.0;
                x.values.push_back(c % 2 == 0 ? std::sin(angle) : std::cos(angle));
            }
            x.names.push_back("x" + std::to_string(c + 1));
        }
        std::vector<double> y = armafit_bench::simulated_series({0.5, -0.3}, {0.4}, 0.0, n, 7);
        for (int64_t c = 0; c < m; ++c)
            for (int64_t t = 0; t < n; ++t)
                y[static_cast<size_t>(t)] += x.values[static_cast<size_t>(c * n + t)];
        return regression_design_of(y.data(), n, x, 0, 1, 0);
    }

    model_spec arma21()
    {
        model_spec s;
        s.p = 2;
        s.q = 1;
        return s;
    }

    void one_evaluation(benchmark::State& state)
    {
        const regression_design x = design_of(state.range(0));
        const model_spec s = arma21();
        const double params[3] = {0.5, -0.3, 0.4};
        // As a search evaluates it: the design's rows formed once.
        const std::vector<double> rows = design_rows(x);
        for (auto _ : state)
            benchmark::DoNotOptimize(regression_likelihood(s, params, x, rows).value);
    }

    void whole_regression_fit(benchmark::State& state)
    {
        const regression_design x = design_of(state.range(0));
        const model_spec s = arma21();
        for (auto _ : state)
            benchmark::DoNotOptimize(fit_regression(s, x, {0.0, 0.0, 0.0}).arma.value);
    }
}

BENCHMARK(one_evaluation)->ArgName("m")->Arg(1)->Arg(4)->Arg(20)->Arg(40)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(whole_regression_fit)->ArgName("m")->Arg(1)->Arg(4)->Arg(20)->Arg(40)
    ->Unit(benchmark::kMillisecond);
