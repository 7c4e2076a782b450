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

    // Several seasons: at step h each season's weight of the phase h mod its period, added to
    // 1 less the product of the shares. Dyadic values, so every sum is exact by hand.
    TEST(reused_seasons, add_each_seasons_end_weight_of_the_steps_phase)
    {
        season_reuse r;
        r.sigma2 = 2.0;
        r.kept = 0.5;
        r.end_weights = {{0.125, 0.25}, {0.375, 0.5, 0.625}};
        const struct
        {
            int64_t h;
            double v;
        } cases[] = {{0, 2.0 * (1.0 + 0.125 + 0.375 - 0.5)}, {1, 2.0 * (1.0 + 0.25 + 0.5 - 0.5)},
                     {2, 2.0 * (1.0 + 0.125 + 0.625 - 0.5)}, {5, 2.0 * (1.0 + 0.25 + 0.625 - 0.5)},
                     {6, 2.0 * (1.0 + 0.125 + 0.375 - 0.5)}};
        for (const auto& c : cases)
            EXPECT_EQ(reuse_variance(r, c.h), c.v) << c.h;
        r.kept = 3.0; // more kept than a future value holds: no negative variance
        EXPECT_EQ(reuse_variance(r, 0), 0.0);
    }

    TEST(reused_seasons, keep_the_product_of_the_shares_and_each_seasons_weights)
    {
        std::vector<double> r;
        for (int t = 0; t < 82; ++t)
            r.push_back(((7 * t) % 11 - 5) / 4.0);
        const season_reuse two = reused_seasons(r, {spans(2), spans(3)});
        const season_reuse first = reused_seasons(r, {spans(2)}), second = reused_seasons(r, {spans(3)});
        EXPECT_EQ(two.kept, first.kept * second.kept);
        ASSERT_EQ(two.end_weights.size(), 2u);
        EXPECT_EQ(two.end_weights[0], first.end_weights[0]);
        EXPECT_EQ(two.end_weights[1], second.end_weights[0]);
        // The noise is measured against both shares: sum r^2 / (n c_2 c_3 c_trend), the trend
        // that of the last season, as in second; times the shares, both sides are sum r^2 /
        // (n c_trend) through a different product and quotient, so within the 4 ulps allowed.
        EXPECT_DOUBLE_EQ(two.sigma2 * two.kept, second.sigma2 * second.kept);
    }
}
