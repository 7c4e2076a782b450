// Whole fits through min_wrapper from zero starts, with the number of evaluations each fit
// makes. The count comes from a copy of min_wrapper's call sequence whose objective is
// wrapped in a counter, so the library's own path stays uninstrumented; the copy's result
// is compared with min_wrapper's bit for bit to show that it made the same fit.
#include "simulated_series.h"

#include "armafit.h"
#include "fit/fit_context.h"
#include "fit/parameter_layout.h"
#include "model/objectives.h"

#include <benchmark/benchmark.h>
#include <dlib/optimization.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

namespace
{
    struct counted_fit
    {
        std::vector<double> params; // as min_wrapper would write them
        int64_t evaluations;        // by the search plus the final one
    };

    // min_wrapper's sequence for k >= 2, from zero starts, counting the evaluations.
    counted_fit fit_with_count(int32_t p, int32_t q, const std::vector<double>& y)
    {
        armafit::fit_context& ctx = armafit::current_fit_context();
        const long k = p + q + 1;
        armafit::column_vector x(k);
        x = 0.0;
        armafit::load_fit_context(ctx, p, q, y.data(), static_cast<int32_t>(y.size()), 1, 0, 0);
        int64_t count = 0;
        auto counted = [&count](const armafit::column_vector& v) {
            ++count;
            return armafit::neg_log_likelihood(v);
        };
        dlib::matrix<double> lower(k, 1), upper(k, 1);
        lower = -1e102;
        upper = 1e102;
        try
        {
            dlib::find_min_bobyqa(counted, x, 2 * k + 1, lower, upper, 0.2, 1e-8, 5000);
        }
        catch (const std::exception&)
        {
        }
        const double value = counted(x);
        counted_fit result{std::vector<double>(k + 2), count};
        for (long i = 0; i < k; ++i)
            result.params[i] = x(i);
        result.params[k] = ctx.sigma;
        result.params[k + 1] = value;
        return result;
    }

    void whole_fit(benchmark::State& state)
    {
        const int32_t p = static_cast<int32_t>(state.range(0));
        const int32_t q = p; // ARMA(1,1) and ARMA(2,2)
        const int64_t n = state.range(1);
        const std::vector<double> phi = p == 1 ? std::vector<double>{0.6}
                                               : std::vector<double>{0.5, -0.3};
        const std::vector<double> theta = p == 1 ? std::vector<double>{0.3}
                                                 : std::vector<double>{0.4, 0.2};
        const std::vector<double> y = armafit_bench::simulated_series(phi, theta, 10.0, n, 5);
        const std::size_t k = static_cast<std::size_t>(p + q + 1);
        std::vector<double> params(k + 2);
        for (auto _ : state)
        {
            std::fill(params.begin(), params.end(), 0.0);
            benchmark::DoNotOptimize(min_wrapper(p, q, 0, y.data(), static_cast<int32_t>(n),
                                                 params.data(), 1, 0, 0));
            benchmark::ClobberMemory();
        }
        const counted_fit copy = fit_with_count(p, q, y);
        state.counters["fits_per_s"] = benchmark::Counter(
            static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["evaluations"] = static_cast<double>(copy.evaluations);
        state.counters["same_as_min_wrapper"] =
            std::memcmp(copy.params.data(), params.data(), params.size() * sizeof(double)) == 0;
    }
}

BENCHMARK(whole_fit)
    ->ArgNames({"pq", "n"})
    ->Args({1, 1000})
    ->Args({1, 10000})
    ->Args({2, 1000})
    ->Args({2, 10000})
    ->Unit(benchmark::kMillisecond);
