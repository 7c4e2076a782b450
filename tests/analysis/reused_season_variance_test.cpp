// The variance that reusing the last cycle's season adds, against the hat rows of the
// cycle-subseries and trend loesses worked with numpy from the smoother's definition
// (weighted least-squares lines, tricube weights, the distance stretched by span / m beyond
// m): sigma^2 (1 + |L_end|^2 - c) per phase, c the mean of |e_t - L_t|^2 over the
// subseries' rows, sigma^2 = sum r^2 / (n c c_trend), c_trend the same mean over the trend
// loess' rows (default spans 5 and 7 here).
#include "analysis/seasonal/reused_season_variance.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using namespace armafit::analysis;

    stl_decomposition with_remainder(const std::vector<double>& r)
    {
        stl_decomposition d;
        d.remainder = r;
        return d;
    }

    stl_options spans(int32_t period)
    {
        stl_options o;
        o.period = period;
        o.seasonal = 7;
        return o;
    }

    TEST(reused_season_variance, matches_the_hat_rows_of_short_subseries)
    {
        // Subseries of 4 and 3 points under a span of 7: every row takes the whole
        // subseries, and the last cycle's phases differ.
        const std::vector<double> r{0.5, -1.0, 0.25, 2.0, -0.75, 1.0, 0.125};
        const std::vector<double> v = reused_season_variance(with_remainder(r), spans(2));
        ASSERT_EQ(v.size(), 2u);
        EXPECT_NEAR(v[0], 8.510372075170038, 1e-13 * 8.51);
        EXPECT_NEAR(v[1], 7.764215468625448, 1e-13 * 7.76);
    }

    TEST(reused_season_variance, matches_the_hat_rows_with_an_interior)
    {
        // Subseries of 28, 27 and 27 points and a trend over 82: rows a span from both ends
        // share one shape.
        std::vector<double> r;
        for (int t = 0; t < 82; ++t)
            r.push_back(((7 * t) % 11 - 5) / 4.0);
        const std::vector<double> v = reused_season_variance(with_remainder(r), spans(3));
        ASSERT_EQ(v.size(), 3u);
        for (double x : v)
            EXPECT_NEAR(x, 1.4139466958877214, 1e-13 * 1.41);
    }

    TEST(reused_season_variance, is_zero_for_a_decomposition_that_leaves_nothing)
    {
        const std::vector<double> v =
            reused_season_variance(with_remainder(std::vector<double>(24, 0.0)), spans(4));
        EXPECT_EQ(v, std::vector<double>(4, 0.0));
    }
}
