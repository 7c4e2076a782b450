#ifndef ARMAFIT_ANALYSIS_CHOICE_KPSS_H
#define ARMAFIT_ANALYSIS_CHOICE_KPSS_H

#include <cstdint>

namespace armafit
{
    namespace analysis
    {
        // The level of the KPSS decisions: stationary unless the p-value is below it.
        const double kpss_level = 0.05;

        // The KPSS test of level stationarity of one series.
        struct kpss_test
        {
            int64_t n = 0;          // observations tested
            int64_t lags = 0;       // Bartlett-kernel truncation: trunc(4 (n / 100)^(1/4))
            double statistic = 0.0; // sum of S_t^2 / (n^2 s^2(lags)), S_t the partial sums of
                                    // the deviations from the mean; NaN for a constant series
            double p_value = 0.0;   // from the table of critical values, within [0.01, 0.10]
            bool p_below_table = false; // the statistic is past the 1% value: p < 0.01
            bool p_above_table = false; // below the 10% value: p > 0.10
            bool stationary = true;     // p_value >= kpss_level (a constant series is)
        };

        // The KPSS statistic with the long-run variance s^2(l) = (1/n) sum e_t^2 +
        // (2/n) sum_{s=1..l} (1 - s / (l + 1)) sum_{t=s..n-1} e_t e_{t-s}, and its p-value
        // interpolated linearly in the critical values of the level-stationarity test
        // (0.347, 0.463, 0.574, 0.739 at 10%, 5%, 2.5%, 1%), clamped to the table's ends.
        // Sums in ascending index order.
        //   requires: y holds n >= 2 doubles, all finite
        kpss_test kpss(const double* y, int64_t n);
    }
}

#endif
