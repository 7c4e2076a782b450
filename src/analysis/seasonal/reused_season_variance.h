#ifndef ARMAFIT_ANALYSIS_SEASONAL_REUSED_SEASON_VARIANCE_H
#define ARMAFIT_ANALYSIS_SEASONAL_REUSED_SEASON_VARIANCE_H

#include "stl.h"

#include <vector>

namespace armafit
{
    namespace analysis
    {
        // What the intervals of a model of the seasonally adjusted series miss when the
        // last cycle's seasonal values are reused as known. The cycle-subseries smoother
        // (a linear smoother L of each subseries without robustness weights) takes part of
        // every remainder into the season, so the adjusted series holds only sigma^2 c of
        // the remainder's variance, c the mean of |e_t - L_t|^2 over the rows; a future
        // value holds all of it and the error of the reused estimate besides, sigma^2 (1 +
        // |L_end|^2), L_end the row of the subseries' last point. Per phase of the last
        // cycle the difference, sigma^2 (1 + |L_end|^2 - c). The trend loess then keeps
        // its share c_trend (the same mean over its rows) of what the season left, so
        // sigma^2 is the sum of the squared remainders over n c c_trend, as for any linear
        // smoother's residuals; the low-pass filter is left out.
        //   requires: d is what stl gave with options o for n >= 2 o.period values
        //   ensures:  o.period values >= 0 (NaN for a remainder that is not finite), the
        //             phase of the last cycle's first observation first
        std::vector<double> reused_season_variance(const stl_decomposition& d,
                                                   const stl_options& o);

        // The same for several seasons taken out in turn (an MSTL adjustment), each by the
        // cycle-subseries smoother of its own options. Assumed: each smoother keeps its share
        // c_j of the noise that the ones before it left, so the adjusted series holds sigma^2
        // times the product of the c_j; and the reused seasons' errors are independent, so
        // their variances add. What the intervals miss at a step is then sigma^2 (1 +
        // sum_j |L_end,j|^2 - prod_j c_j), L_end,j the row of the last point of that step's
        // phase of season j; sigma^2 as above with that product for c and the trend loess of
        // the last season's options. A second pass over the seasons is not counted again.
        struct season_reuse
        {
            double sigma2 = 0.0;  // the remainder's variance
            double kept = 1.0;    // the product of the seasonal smoothers' shares c_j
            // Per season, |L_end|^2 of each phase of its last cycle, that cycle's first
            // observation first.
            std::vector<std::vector<double>> end_weights;
        };

        // The quantities above for a remainder of n values and one stl_options per season.
        //   requires: seasons not empty; n >= 2 period for each season's period
        season_reuse reused_seasons(const std::vector<double>& remainder,
                                    const std::vector<stl_options>& seasons);

        // What reusing the seasons adds to the variance of step h (0-based) after the last
        // observation: >= 0, NaN for a remainder that is not finite.
        double reuse_variance(const season_reuse& r, int64_t h);
    }
}

#endif
