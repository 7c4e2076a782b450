#ifndef ARMAFIT_ANALYSIS_SEASONAL_STL_H
#define ARMAFIT_ANALYSIS_SEASONAL_STL_H

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The spans and loops of a seasonal-trend decomposition by loess. A span of 0 takes
        // the usual default for the period: the low-pass span the least odd integer >=
        // period, the trend span the least odd integer >= 1.5 period / (1 - 1.5 / seasonal).
        struct stl_options
        {
            int32_t period = 0;     // observations per cycle, >= 2
            int32_t seasonal = 7;   // span of the cycle-subseries smoother, odd, >= 7
            int32_t trend = 0;      // span of the trend smoother, odd, 0: default
            int32_t low_pass = 0;   // span of the low-pass filter's loess, odd, 0: default
            int32_t seasonal_degree = 1;
            int32_t trend_degree = 1;
            int32_t low_pass_degree = 1;
            int32_t inner = 2;      // passes of the inner loop (1 with robustness)
            int32_t outer = 0;      // robustness passes (15 with robustness)
        };

        // y = seasonal + trend + remainder, one value of each per observation.
        struct stl_decomposition
        {
            std::vector<double> seasonal;
            std::vector<double> trend;
            std::vector<double> remainder;
            std::vector<double> weights; // the robustness weights of the last pass (1s
                                         // without outer passes)
        };

        // The trend span that stl uses with these options: options.trend, or its default.
        //   requires: options.period >= 2, options.seasonal >= 7
        int64_t trend_span(const stl_options& options);

        // The decomposition of y with the given spans and loops.
        //   requires: y holds n >= 2 * period finite doubles; options as documented
        //   throws:   analysis_error for options out of range, a series too short or a value
        //             that is not finite
        stl_decomposition stl(const double* y, int64_t n, const stl_options& options);

        // The strength of the season, max(0, 1 - var(remainder) / var(seasonal +
        // remainder)), in [0, 1]: near 1 when the season explains most of what the trend
        // leaves.
        double seasonal_strength(const stl_decomposition& d);
    }
}

#endif
