#ifndef ARMAFIT_TESTS_ANALYSIS_RESEASONALISED_FORECAST_H
#define ARMAFIT_TESTS_ANALYSIS_RESEASONALISED_FORECAST_H

// The check that a seasonally adjusted fit's forecasts are those of the adjusted series with
// the season put back, shared by the STL and the MSTL forecast tests.
#include "analysis/analyse_series.h"
#include "analysis/prediction_intervals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

namespace analysis_test
{
    // requires: plain is the same model fitted to the adjusted series, with the same levels
    //           and at least h + 1 steps; variance is that of reusing the season at step h
    // ensures: step h of a is plain's plus season, to the bit, and each band's two half-widths
    //          are plain's widened in quadrature by z^2 variance, z the band's normal quantile
    inline void expect_reseasonalised(const armafit::analysis::analysis_result& a,
                                      const armafit::analysis::analysis_result& plain,
                                      size_t h, double season, double variance)
    {
        EXPECT_EQ(a.forecast[h], plain.forecast[h] + season) << h;
        ASSERT_FALSE(plain.intervals.empty());
        ASSERT_EQ(a.intervals.size(), plain.intervals.size());
        for (size_t b = 0; b < plain.intervals.size(); ++b)
        {
            const double z = armafit::analysis::two_sided_normal_quantile(plain.intervals[b].level);
            const double extra = z * z * variance;
            const double below = plain.forecast[h] - plain.intervals[b].lower[h];
            const double above = plain.intervals[b].upper[h] - plain.forecast[h];
            EXPECT_EQ(a.intervals[b].lower[h], plain.forecast[h] - std::sqrt(below * below + extra) + season);
            EXPECT_EQ(a.intervals[b].upper[h], plain.forecast[h] + std::sqrt(above * above + extra) + season);
            // The season is estimated, never known: every bound moves out.
            EXPECT_LT(a.intervals[b].lower[h], plain.intervals[b].lower[h] + season);
            EXPECT_GT(a.intervals[b].upper[h], plain.intervals[b].upper[h] + season);
        }
    }
}

#endif
