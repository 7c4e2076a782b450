// The cycle spreads that decide the log: worked by hand on cycles of three values m - a, m,
// m + a, whose standard deviation is a exactly, so every figure below is exact in binary.
#include "analysis/seasonal/cycle_spread.h"

#include <gtest/gtest.h>

#include <vector>

using namespace armafit::analysis;

namespace
{
    // Cycles of period 3 with the given means and half-ranges, after a lead-in value that
    // does not complete a cycle.
    std::vector<double> cycles(double lead_in, const std::vector<double>& m, const std::vector<double>& a)
    {
        std::vector<double> y{lead_in};
        for (size_t i = 0; i < m.size(); ++i)
            for (double v : {m[i] - a[i], m[i], m[i] + a[i]})
                y.push_back(v);
        return y;
    }

    struct spread_case
    {
        const char* name;
        std::vector<double> y;
        double level_cv;
        double log_cv;
    };

    TEST(spread_of_cycles, measures_the_last_whole_cycles)
    {
        const spread_case cases[] = {
            // Standard deviations 1, 2, 3 (mean 2, sd 1) at means 4, 8, 12: s/m is 1/4
            // throughout, the swing grows in proportion to the level.
            {"proportional swing", cycles(1000.0, {4.0, 8.0, 12.0}, {1.0, 2.0, 3.0}), 0.5, 0.0},
            // Standard deviation 3 at means 12, 6, 4: s/m = 1/4, 1/2, 3/4 (mean 1/2, sd
            // 1/4), the swing stays the same as the level falls.
            {"constant swing", cycles(1000.0, {12.0, 6.0, 4.0}, {3.0, 3.0, 3.0}), 0.0, 0.5},
        };
        for (const spread_case& c : cases)
        {
            const cycle_spread s = spread_of_cycles(c.y.data(), static_cast<int64_t>(c.y.size()), 3);
            ASSERT_TRUE(s.measured) << c.name;
            EXPECT_EQ(s.cycles, 3) << c.name;
            EXPECT_EQ(s.level_cv, c.level_cv) << c.name;
            EXPECT_EQ(s.log_cv, c.log_cv) << c.name;
        }
    }

    TEST(spread_of_cycles, measures_nothing_it_cannot_compare)
    {
        const spread_case cases[] = {
            {"two whole cycles", cycles(1.0, {4.0, 8.0}, {1.0, 2.0}), 0.0, 0.0},
            {"a zero in a cycle", cycles(1.0, {4.0, 8.0, 12.0}, {1.0, 8.0, 3.0}), 0.0, 0.0},
            {"every cycle flat", cycles(1.0, {4.0, 8.0, 12.0}, {0.0, 0.0, 0.0}), 0.0, 0.0},
        };
        for (const spread_case& c : cases)
            EXPECT_FALSE(spread_of_cycles(c.y.data(), static_cast<int64_t>(c.y.size()), 3).measured) << c.name;
        // A value <= 0 before the whole cycles is not read.
        const std::vector<double> y = cycles(-5.0, {4.0, 8.0, 12.0}, {1.0, 2.0, 3.0});
        EXPECT_TRUE(spread_of_cycles(y.data(), static_cast<int64_t>(y.size()), 3).measured);
    }
}
