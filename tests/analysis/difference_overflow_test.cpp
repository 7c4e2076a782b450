// A difference of two finite values that overflows is refused where the series is
// differenced, naming the observation and the difference, for every path that differences:
// a fit, the automatic choice of d, the exact likelihood and the backtests.
#include "analysis/accuracy/backtest.h"
#include "analysis/analyse_series.h"
#include "analysis/analysis_error.h"
#include "analysis/differencing.h"
#include "analysis/seasonal/seasonal_differencing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using namespace armafit::analysis;

namespace
{
    // 1.7e308 - (-1.7e308) is 3.4e308, beyond the largest double (about 1.797e308).
    const double big = 1.7e308;

    // 1, 2, 3, ... with the values given put in from observation at (1-based) on.
    std::vector<double> line_with(int n, int at, const std::vector<double>& values)
    {
        std::vector<double> y;
        for (int t = 1; t <= n; ++t)
            y.push_back(t);
        for (size_t i = 0; i < values.size(); ++i)
            y[static_cast<size_t>(at - 1) + i] = values[i];
        return y;
    }

    // 5e306 t for t = 1, 2, ..., then the values given, n in all.
    std::vector<double> rising_to(int n, const std::vector<double>& last)
    {
        std::vector<double> y;
        for (int t = 1; t <= n - static_cast<int>(last.size()); ++t)
            y.push_back(5e306 * t);
        y.insert(y.end(), last.begin(), last.end());
        return y;
    }

    struct overflow_case
    {
        const char* name;
        std::vector<double> y;
        int32_t d, period, seasonal_diff;
        bool automatic;
        estimation_method method;
        std::string message;
    };

    void PrintTo(const overflow_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    const std::string tail = " overflows (is not a finite number), so the series cannot be differenced";

    class difference_overflow : public testing::TestWithParam<overflow_case>
    {
    };

    analysis_request request_of(const overflow_case& c)
    {
        analysis_request r;
        r.diff = c.d;
        r.period = c.period;
        r.seasonal_diff = c.seasonal_diff;
        r.automatic = c.automatic;
        r.method = c.method;
        r.horizon = 2;
        return r;
    }

    std::string error_of(const std::vector<double>& y, const analysis_request& r)
    {
        try
        {
            analyse_series(y, r);
        }
        catch (const analysis_error& e)
        {
            return e.what();
        }
        return "no error";
    }

    TEST_P(difference_overflow, is_an_analysis_error_naming_the_observation)
    {
        const overflow_case& c = GetParam();
        EXPECT_EQ(error_of(c.y, request_of(c)), c.message);
    }

    TEST_P(difference_overflow, refuses_a_backtest_before_it_scores_anything)
    {
        const overflow_case& c = GetParam();
        std::vector<double> y = c.y;
        // Four more values held out; the training part is the series as above.
        for (int h = 0; h < 4; ++h)
            y.push_back(y.back());
        const analysis_request r = request_of(c);
        try
        {
            backtest(y.data(), static_cast<int64_t>(y.size()), r, plan_for(r, 4, 1, 1));
            ADD_FAILURE() << "no error";
        }
        catch (const analysis_error& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }

    const estimation_method css = estimation_method::css, ml = estimation_method::ml;

    INSTANTIATE_TEST_SUITE_P(
        paths, difference_overflow,
        testing::Values(
            // y2 - y1 = -3.4e308.
            overflow_case{"first_difference", line_with(30, 1, {big, -big}), 1, 0, 0, false, css,
                          "observation 2: its difference at lag 1" + tail},
            // The first differences 1e308 - 6 and -1e308 are finite; their difference, which
            // reaches from y6 to y8, is not.
            overflow_case{"second_difference", line_with(30, 7, {1e308, 0.0}), 2, 0, 0, false, css,
                          "observation 8: its second difference at lag 1" + tail},
            overflow_case{"exact_method", line_with(30, 11, {big, -big}), 1, 0, 0, false, ml,
                          "observation 12: its difference at lag 1" + tail},
            // y13 - y9 at lag 4.
            overflow_case{"seasonal_difference", line_with(30, 9, {-big, 10, 11, 12, big}), 0, 4, 1,
                          false, css, "observation 13: its seasonal difference at lag 4" + tail},
            // The seasonal differences u7 = y9 - y7 = 1e308 - 7 and u8 = y10 - y8 =
            // -1e308 - 8 are finite; the regular difference of the two, from y7 to y10, is
            // not, and is named by its observation in the series as given.
            overflow_case{"regular_after_seasonal", line_with(30, 9, {1e308, -1e308}), 1, 2, 1,
                          false, css, "observation 10: its difference at lag 1" + tail},
            // A line rising by 5e306 a step, then the jump: KPSS finds the level not
            // stationary, and the difference it takes next overflows at the jump.
            overflow_case{"automatic_choice", rising_to(30, {big, -big}), 0, 0, 0, true, css,
                          "observation 30: its difference at lag 1" + tail}),
        [](const testing::TestParamInfo<overflow_case>& i) { return std::string(i.param.name); });

    TEST(difference, keeps_the_nan_of_a_gap_and_names_observations_from_first)
    {
        const std::vector<double> y{1.0, NAN, 4.0, 8.0};
        const std::vector<double> w = difference(y.data(), 4, 1);
        ASSERT_EQ(w.size(), 3u);
        EXPECT_TRUE(std::isnan(w[0]) && std::isnan(w[1]));
        EXPECT_EQ(w[2], 4.0);
        const std::vector<double> z{0.0, big, -big};
        try
        {
            difference(z.data(), 3, 1, 12);
            ADD_FAILURE() << "no error";
        }
        catch (const analysis_error& e)
        {
            // z[2] is observation 12 + 3 of the series it was taken from.
            EXPECT_EQ(std::string(e.what()), "observation 15: its difference at lag 1" + tail);
        }
    }

    TEST(seasonal_difference, keeps_the_nan_of_a_gap)
    {
        const std::vector<double> y{1.0, NAN, 3.0, 5.0};
        const std::vector<double> u = seasonal_difference(y.data(), 4, 2, 1);
        ASSERT_EQ(u.size(), 2u);
        EXPECT_EQ(u[0], 2.0);
        EXPECT_TRUE(std::isnan(u[1]));
    }
}
