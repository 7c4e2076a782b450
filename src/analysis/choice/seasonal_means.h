#ifndef ARMAFIT_ANALYSIS_CHOICE_SEASONAL_MEANS_H
#define ARMAFIT_ANALYSIS_CHOICE_SEASONAL_MEANS_H

#include <cstdint>

namespace armafit
{
    namespace analysis
    {
        // The F test of a season in the phase means: the least squares of y on a trend of k
        // linear pieces (continuous, knots at (n - 1) j / k, k = max(1, round((n - 1) /
        // span))) against the same with S - 1 phase indicators added (the phase of t is t mod
        // S). Both designs are fixed before y is seen, so where y is such a trend plus
        // independent Gaussian noise, whatever the trend, F has exactly the F distribution
        // with S - 1 and n - (k + 1) - (S - 1) degrees of freedom, and the test rejects at
        // level a on a share a of those series, at any n.
        struct seasonal_means_f
        {
            bool measured = false;      // false: no residual degree of freedom left, or a
                                        // design the normal equations cannot solve
            int64_t trend_pieces = 0;   // k
            int64_t df_season = 0;      // S - 1
            int64_t df_residual = 0;    // n - (k + 1) - (S - 1)
            double statistic = 0.0;     // ((RSS0 - RSS1) / df_season) / (RSS1 / df_residual)
            double p_value = 1.0;       // P(F(df_season, df_residual) >= statistic)
        };

        // The test of y with period S, the trend's pieces about span observations long. The
        // sums of squares are formed from the normal equations of the trend (a tridiagonal
        // system) and of the indicators less their trend fits, so memory and time grow as
        // n + k S + S^3. Where RSS0 is at most n (64 eps max |y|)^2 (y is such a trend, to
        // rounding) F is 0 and p 1; with RSS1 = 0 and RSS0 above that, F is infinite, p 0.
        //   requires: y holds n finite doubles whose squares sum without overflow; S >= 2;
        //             span >= 2
        //   throws:   std::bad_alloc
        seasonal_means_f seasonal_means_test(const double* y, int64_t n, int32_t S, int64_t span);
    }
}

#endif
