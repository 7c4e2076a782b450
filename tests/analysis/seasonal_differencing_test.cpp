// Seasonal differencing and its inverse, the log transform's refusals, and the round trip
// through a fit on series whose future is known exactly.
#include "analysis/analyse_series.h"
#include "analysis/analysis_error.h"
#include "analysis/seasonal/seasonal_differencing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace armafit::analysis;

namespace
{
    const std::vector<double> two_cycles{1, 2, 3, 4, 5, 7, 9, 11};

    TEST(seasonal_difference, takes_the_value_one_cycle_before)
    {
        EXPECT_EQ(seasonal_difference(two_cycles.data(), 8, 4, 0), two_cycles);
        EXPECT_EQ(seasonal_difference(two_cycles.data(), 8, 4, 1), (std::vector<double>{4, 5, 6, 7}));
        EXPECT_EQ(seasonal_difference(two_cycles.data(), 8, 3, 1),
                  (std::vector<double>{3, 3, 4, 5, 6}));
    }

    TEST(seasonal_integrate, adds_the_value_one_cycle_before_forecasts_included)
    {
        // y[4 .. 7] = 5, 7, 9, 11, then the fifth step reads the first forecast, 9.
        EXPECT_EQ(seasonal_integrate({4, 5, 6, 7, 8}, two_cycles.data(), 8, 4, 1),
                  (std::vector<double>{9, 12, 15, 18, 17}));
        EXPECT_EQ(seasonal_integrate({0.5}, two_cycles.data(), 8, 4, 0),
                  (std::vector<double>{0.5}));
    }

    // A pattern of 12 integers repeating, plus a line with integer coefficients: every
    // value, every difference and every forecast is an integer, so all are exact.
    const int pattern[12] = {3, -1, 4, 1, -5, 9, 2, -6, 5, 3, 5, -8};

    double value_at(int t, int slope)
    {
        return pattern[t % 12] + 10 + slope * t;
    }

    struct round_trip_case
    {
        std::string name;
        int slope;
        int32_t d;
        std::vector<double> psi; // of (1 - B)^d (1 - B^12), steps 1 .. 14, by hand
    };

    class seasonal_round_trip : public testing::TestWithParam<round_trip_case>
    {
    };

    TEST_P(seasonal_round_trip, forecasts_the_known_future_exactly)
    {
        // (1 - B)^d (1 - B^12) takes out the pattern and (with d = 1) the line: the
        // ARIMA(0,d,0)(0,1,0)[12] without terms has nothing to fit, every residual is 0,
        // and undoing the differences must give the pattern and line again.
        const round_trip_case& c = GetParam();
        std::vector<double> y;
        for (int t = 0; t < 60; ++t)
            y.push_back(value_at(t, c.slope));
        analysis_request r;
        r.period = 12;
        r.seasonal_diff = 1;
        r.diff = c.d;
        r.horizon = 14;
        const analysis_result a = analyse_series(y, r);
        EXPECT_EQ(a.fitted_n, 60 - 12 - c.d);
        std::vector<double> future;
        for (int t = 60; t < 74; ++t)
            future.push_back(value_at(t, c.slope));
        EXPECT_EQ(a.forecast, future);
        EXPECT_EQ(a.fit.sigma, 0.0);
        EXPECT_EQ(a.intervals[0].upper, future);
        EXPECT_EQ(a.psi, c.psi);
    }

    INSTANTIATE_TEST_SUITE_P(
        pattern_and_line, seasonal_round_trip,
        testing::Values(round_trip_case{"pattern_alone", 0, 0,
                                        {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
                        round_trip_case{"pattern_and_line", 3, 1,
                                        {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2}}),
        [](const testing::TestParamInfo<round_trip_case>& info) { return info.param.name; });

    TEST(seasonal_round_trip, keeps_its_residuals_of_the_twice_differenced_series)
    {
        std::vector<double> y;
        for (int t = 0; t < 40; ++t)
            y.push_back(value_at(t, 2) + (t == 30 ? 1.0 : 0.0));
        analysis_request r;
        r.period = 12;
        r.seasonal_diff = 1;
        r.diff = 1;
        r.keep_residuals = true;
        const analysis_result a = analyse_series(y, r);
        // Residual s is observation s + 13; the bump at t = 30 shows at 30, 31, 42 (beyond).
        ASSERT_EQ(a.residuals.size(), 27u);
        for (size_t s = 0; s < a.residuals.size(); ++s)
            EXPECT_EQ(a.residuals[s], s + 13 == 30 ? 1.0 : s + 13 == 31 ? -1.0 : 0.0) << s;
    }

    struct refusal_case
    {
        std::string name;
        int32_t period, seasonal_diff;
        deseason_method deseason;
        bool log;
        int n;
        double first; // the first observation; the others are 1, 2, 3, ...
    };

    class seasonal_refusal : public testing::TestWithParam<refusal_case>
    {
    };

    TEST_P(seasonal_refusal, is_an_analysis_error_before_any_fit)
    {
        const refusal_case& c = GetParam();
        std::vector<double> y{c.first};
        for (int t = 1; t < c.n; ++t)
            y.push_back(t);
        analysis_request r;
        r.period = c.period;
        r.seasonal_diff = c.seasonal_diff;
        r.deseason = c.deseason;
        r.log = c.log;
        EXPECT_THROW(analyse_series(y, r), analysis_error);
    }

    INSTANTIATE_TEST_SUITE_P(
        requests, seasonal_refusal,
        testing::Values(
            refusal_case{"period_one", 1, 1, deseason_method::none, false, 30, 1.0},
            refusal_case{"negative_period", -4, 0, deseason_method::none, false, 30, 1.0},
            refusal_case{"seasonal_diff_two", 4, 2, deseason_method::none, false, 30, 1.0},
            refusal_case{"seasonal_diff_without_period", 0, 1, deseason_method::none, false, 30, 1.0},
            refusal_case{"stl_without_period", 0, 0, deseason_method::stl, false, 30, 1.0},
            refusal_case{"stl_and_seasonal_diff", 4, 1, deseason_method::stl, false, 30, 1.0},
            refusal_case{"stl_under_two_cycles", 12, 0, deseason_method::stl, false, 23, 1.0},
            refusal_case{"one_cycle_only", 12, 1, deseason_method::none, false, 12, 1.0},
            refusal_case{"log_of_zero", 0, 0, deseason_method::none, true, 30, 0.0},
            refusal_case{"log_of_negative_zero", 4, 1, deseason_method::none, true, 30, -0.0},
            refusal_case{"log_of_negative", 0, 0, deseason_method::none, true, 30, -2.5}),
        [](const testing::TestParamInfo<refusal_case>& info) { return info.param.name; });
}
