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
    }
}

#endif
