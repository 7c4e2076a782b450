// The accuracy measures on fixtures worked by hand: every sum is of whole numbers, so each
// expected value is one correctly rounded division or square root.
#include "analysis/accuracy_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using namespace armafit::analysis;

namespace
{
    // One forecast with its actual and both bands. Rows are filled by position, so the order of
    // the fields is the order of the columns in the tables below: the 80 band comes before the 50
    // band, and lower before upper.
    struct scored_forecast
    {
        double actual, forecast, lower80, upper80, lower50, upper50;
    };

    // Feeds the rows one at a time into running sums and divides only at the end, in measures_of.
    // The scale is the divisor of the absolute error in MASE, passed in by hand so that no series
    // is needed.
    accuracy_measures score(const std::vector<scored_forecast>& rows, double scale)
    {
        accuracy_sums s = empty_sums({80.0, 50.0});
        for (const scored_forecast& r : rows)
        {
            // Bounds are matched to levels by position: index 0 is the 80 band and index 1 the 50
            // band, as in the levels given to empty_sums. Swapping either order would score each
            // band at the other's level.
            const double lower[] = {r.lower80, r.lower50};
            const double upper[] = {r.upper80, r.upper50};
            add_forecast(s, r.actual, r.forecast, scale, lower, upper);
        }
        return measures_of(s);
    }

    // Errors a - f: -2, -2, 4, 4, 0. The second actual is 0 and has no percentage error.
    const std::vector<scored_forecast> five = {
        {1.0, 3.0, 0.0, 4.0, 2.0, 4.0},     // inside 80; below 50 by 1
        {0.0, 2.0, 1.0, 3.0, 1.0, 3.0},     // below both by 1
        {4.0, 0.0, -1.0, 1.0, -1.0, 5.0},   // above 80 by 3; inside 50
        {-2.0, -6.0, -8.0, -4.0, -7.0, -5.0}, // above 80 by 2, above 50 by 3
        {8.0, 8.0, 7.0, 9.0, 8.0, 8.0},     // inside both, on the 50 band's edges
    };

    TEST(accuracy_measures, point_measures_of_a_hand_worked_set)
    {
        const accuracy_measures m = score(five, 2.0);
        EXPECT_EQ(m.count, 5);
        EXPECT_EQ(m.mae, 12.0 / 5.0);            // |e| = 2, 2, 4, 4, 0
        EXPECT_EQ(m.rmse, std::sqrt(40.0 / 5.0)); // e^2 = 4, 4, 16, 16, 0
        EXPECT_EQ(m.bias, 4.0 / 5.0);            // actual minus forecast: too low on average
        EXPECT_EQ(m.mase, 6.0 / 5.0);            // |e| / 2
        // 100 |e| / |a| = 200, 100, 200, 0 for the four actuals that are not 0.
        EXPECT_EQ(m.mape_count, 4);
        EXPECT_EQ(m.mape, 500.0 / 4.0);
        // 200 |e| / (|a| + |f|) = 400/4, 400/2, 800/4, 800/8, 0/16.
        EXPECT_EQ(m.smape_count, 5);
        EXPECT_EQ(m.smape, 600.0 / 5.0);
    }

    TEST(accuracy_measures, coverage_and_interval_score_per_level)
    {
        const accuracy_measures m = score(five, 2.0);
        ASSERT_EQ(m.intervals.size(), 2u);
        // 80%: 2 / alpha = 10; widths 4, 2, 2, 4, 2; penalties 0, 10, 30, 20, 0.
        EXPECT_EQ(m.intervals[0].level, 80.0);
        EXPECT_EQ(m.intervals[0].covered, 2);
        EXPECT_EQ(m.intervals[0].coverage, 2.0 / 5.0);
        // Widths add to 14 and penalties to 60. The third row, for example, lies 3 above a band of
        // width 2 and adds 2 + 10 * 3 = 32.
        EXPECT_EQ(m.intervals[0].winkler, 74.0 / 5.0);
        // 50%: 2 / alpha = 4; widths 2, 2, 6, 2, 0; penalties 4, 4, 0, 12, 0.
        EXPECT_EQ(m.intervals[1].level, 50.0);
        // The bands are closed. The two covered rows are the third and the fifth, and the fifth
        // has its actual 8 on a band from 8 to 8; a strict comparison would give 1/5.
        EXPECT_EQ(m.intervals[1].coverage, 2.0 / 5.0);
        EXPECT_EQ(m.intervals[1].winkler, 32.0 / 5.0);
    }

    TEST(accuracy_measures, zero_actuals_leave_mape_and_zero_pairs_leave_smape)
    {
        const accuracy_measures m = score({{0.0, 0.0, -1.0, 1.0, 0.0, 0.0},
                                           {0.0, 3.0, -1.0, 1.0, 0.0, 0.0}},
                                          1.0);
        EXPECT_EQ(m.count, 2);
        EXPECT_EQ(m.mape_count, 0);
        EXPECT_TRUE(std::isnan(m.mape));
        EXPECT_EQ(m.smape_count, 1); // 0 against 0 has no relative error
        // With an actual of 0 the measure is 200 * 3 / (0 + 3) = 200, whatever the size of the
        // forecast.
        EXPECT_EQ(m.smape, 200.0);
        EXPECT_EQ(m.mae, 3.0 / 2.0);
        EXPECT_EQ(m.bias, -3.0 / 2.0);
    }

    TEST(accuracy_measures, no_forecasts_give_nan_means)
    {
        // The level given to empty_sums still yields an interval entry when nothing was added, so
        // intervals[0] can be read. Its means are NaN rather than 0, which would look like a
        // perfect fit or a band that never covers.
        const accuracy_measures m = measures_of(empty_sums({95.0}));
        EXPECT_EQ(m.count, 0);
        EXPECT_TRUE(std::isnan(m.mae));
        EXPECT_TRUE(std::isnan(m.rmse));
        EXPECT_TRUE(std::isnan(m.intervals[0].coverage));
    }

    TEST(accuracy_measures, sums_added_in_parts_equal_sums_added_at_once)
    {
        accuracy_sums first = empty_sums({80.0, 50.0}), second = empty_sums({80.0, 50.0});
        accuracy_sums all = empty_sums({80.0, 50.0});
        for (size_t i = 0; i < five.size(); ++i)
        {
            const double lower[] = {five[i].lower80, five[i].lower50};
            const double upper[] = {five[i].upper80, five[i].upper50};
            // The first two rows go to one part and the other three to the second. The conditional
            // yields a reference to the chosen sums, so the addition changes that object and not a
            // copy.
            add_forecast(i < 2 ? first : second, five[i].actual, five[i].forecast, 2.0, lower, upper);
            add_forecast(all, five[i].actual, five[i].forecast, 2.0, lower, upper);
        }
        // Folds the second part into the first. For the 80 band the parts hold 16 and 58, which
        // make the 74 expected below; whole numbers add without rounding, so exact comparison
        // holds for any split.
        add_sums(first, second);
        const accuracy_measures a = measures_of(first), b = measures_of(all);
        EXPECT_EQ(a.count, b.count);
        EXPECT_EQ(a.mae, 12.0 / 5.0);
        EXPECT_EQ(a.smape, 600.0 / 5.0);
        EXPECT_EQ(a.intervals[0].winkler, 74.0 / 5.0);
        EXPECT_EQ(a.intervals[1].coverage, 2.0 / 5.0);
    }

    struct scale_case
    {
        const char* name;
        std::vector<double> y;
        int32_t period;
        double expected;
    };

    // GoogleTest finds this overload through the namespace of scale_case, so it has to stay beside
    // the type. Failures then show the case's name in place of a dump of its bytes.
    void PrintTo(const scale_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    class naive_scale_test : public ::testing::TestWithParam<scale_case>
    {
    };

    TEST_P(naive_scale_test, is_the_mean_absolute_naive_error)
    {
        const scale_case& c = GetParam();
        const double s = naive_scale(c.y.data(), static_cast<int64_t>(c.y.size()), c.period);
        // NaN compares unequal even to itself, so a NaN expectation needs its own check.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(s));
        else
            EXPECT_EQ(s, c.expected);
    }

    const double nan = std::nan("");

    // The expected value is the mean of |y[t] - y[t - period]| over the pairs that exist. A period
    // of 4 on 4 values, or of 1 on a single value, leaves no pair and gives NaN, while a constant
    // series has pairs and gives 0. The names become part of the test names, so they must be
    // unique and hold only letters, digits and underscores.
    INSTANTIATE_TEST_SUITE_P(
        cases, naive_scale_test,
        ::testing::Values(scale_case{"last_value", {1, 3, 2, 6}, 1, 7.0 / 3.0},      // 2, 1, 4
                          scale_case{"a_season_before", {1, 3, 2, 6}, 2, 4.0 / 2.0}, // 1, 3
                          scale_case{"constant", {5, 5, 5}, 1, 0.0},
                          scale_case{"no_error_to_take", {1, 3, 2, 6}, 4, nan},
                          scale_case{"one_value", {1}, 1, nan}),
        [](const ::testing::TestParamInfo<scale_case>& i) { return std::string(i.param.name); });
}
