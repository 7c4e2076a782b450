// Fits and forecasts through the MSTL adjustment: the model of the series less every season,
// its forecasts plus each season's last cycle carried forward, the bounds widened by the
// variance of reusing the seasons; one period as the STL adjustment; short periods left out
// with a warning; and the requests it refuses.
#include "analysis/analyse_series.h"
#include "analysis/analysis_error.h"
#include "analysis/seasonal/mstl.h"
#include "analysis/seasonal/reused_season_variance.h"
#include "reseasonalised_forecast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace armafit::analysis;
using analysis_test::expect_reseasonalised;

namespace
{
    const double two_pi = 6.283185307179586;

    // A daily cycle of 6 and a weekly one of 24 observations about a level, and a
    // deterministic wobble in place of noise: t observations from 0.
    double truth(int64_t t)
    {
        const double x = static_cast<double>(t);
        // The weekly period is a multiple of the daily one, so the sum repeats every 24
        // observations: at t = 240 both cycles start afresh and the value is 50 + 0 + 5 = 55.
        return 50.0 + 3.0 * std::sin(two_pi * x / 6.0) + 5.0 * std::cos(two_pi * x / 24.0);
    }

    // The wobble turns 1.7 radians a step, a cycle of about 3.7 observations, which matches
    // neither season. Nothing is random, so every call with the same n gives the same values and
    // results can be compared exactly.
    std::vector<double> two_season_series(int64_t n)
    {
        std::vector<double> y;
        for (int64_t t = 0; t < n; ++t)
            y.push_back(truth(t) + 0.3 * std::sin(1.7 * static_cast<double>(t)));
        return y;
    }

    // Both the plain fit and the seasonal requests start from this, so they differ only in how the
    // season is treated.
    analysis_request ar1_with_mean(int64_t horizon)
    {
        analysis_request r;
        r.model.p = 1;
        r.model.mean = true;
        r.horizon = horizon;
        return r;
    }

    analysis_request mstl_request(std::vector<int32_t> periods, int64_t horizon)
    {
        analysis_request r = ar1_with_mean(horizon);
        r.deseason = deseason_method::mstl;
        // A request carries one period in its single field and several in the list; the refusals
        // at one period and at several rely on that split.
        if (periods.size() == 1)
            r.period = periods[0];
        else
            r.periods = periods;
        return r;
    }

    TEST(mstl_forecasts, are_the_adjusted_series_forecasts_plus_each_carried_cycle)
    {
        const std::vector<double> y = two_season_series(240);
        const int64_t n = static_cast<int64_t>(y.size());
        // The decomposition is redone here with the adjustment's own options, since the
        // comparisons below are exact and any other smoothing window would change the seasons.
        const mstl_options o = mstl_adjustment_options({6, 24});
        const mstl_decomposition d = mstl(y.data(), n, o);
        ASSERT_EQ(d.periods, (std::vector<int32_t>{6, 24}));
        // The reuse variance takes one set of STL options per season, in the order of the
        // decomposition's seasons, each a copy of the shared ones with its own period.
        std::vector<stl_options> seasons(2, o.stl);
        seasons[0].period = 6;
        seasons[1].period = 24;
        const season_reuse reuse = reused_seasons(d.remainder, seasons);
        std::vector<double> adjusted(y);
        // The seasons come off one after the other, shortest first. Subtracting their sum instead
        // could round differently in the last bit, and the fitted parameters are compared for
        // equality.
        for (size_t i = 0; i < y.size(); ++i)
            adjusted[i] = (y[i] - d.seasonal[0][i]) - d.seasonal[1][i];
        // This fit sees no season at all: it supplies the parameters, forecasts and bounds that
        // the seasonal result is measured against.
        const analysis_result plain = analyse_series(adjusted, ar1_with_mean(50));

        const analysis_result a = analyse_series(y, mstl_request({6, 24}, 50));
        EXPECT_EQ(a.seasonal.periods, (std::vector<int32_t>{6, 24}));
        // With several periods the list holds them and the single period stays 0.
        EXPECT_EQ(a.seasonal.period, 0);
        EXPECT_TRUE(a.warnings.empty());
        EXPECT_EQ(a.fit.params, plain.fit.params);
        // These sizes are asserted because the loop indexes both; a mismatch must stop the test
        // before it reads out of range.
        ASSERT_EQ(a.last_cycles.size(), 2u);
        ASSERT_EQ(a.forecast.size(), 50u);
        // Fifty steps run past two weekly cycles, so both cycles wrap. At h = 49 the daily index
        // is 234 + 1 = 235 and the weekly one 216 + 1 = 217, both of phase 1, as is observation
        // 289.
        for (size_t h = 0; h < 50; ++h)
        {
            // Observation 240 + h has the phase of 234 + h mod 6 and of 216 + h mod 24.
            const double daily = d.seasonal[0][234 + h % 6], weekly = d.seasonal[1][216 + h % 24];
            EXPECT_EQ(a.last_cycles[0][h % 6], daily);
            EXPECT_EQ(a.last_cycles[1][h % 24], weekly);
            const double season = daily + weekly;
            expect_reseasonalised(a, plain, h, season,
                                  reuse_variance(reuse, static_cast<int64_t>(h)));
        }
    }

    TEST(mstl_forecasts, continue_both_cycles)
    {
        // The wobble is 0.3 at most and the decomposition's smoothers leave part of it in
        // the seasons (0.14 off at worst here), so the forecasts stay within 0.5 of the
        // noise-free continuation, while a season dropped or out of phase misses by 3 or
        // more somewhere in the four weeks.
        const analysis_result a = analyse_series(two_season_series(240), mstl_request({6, 24}, 96));
        // The series ends at observation 239, so step h = 0 is compared with truth(240).
        for (int64_t h = 0; h < 96; ++h)
            EXPECT_NEAR(a.forecast[static_cast<size_t>(h)], truth(240 + h), 0.5) << h;
    }

    // The two routes must agree to the last bit, in parameters, forecasts and bounds, so the
    // comparisons have no tolerance. Only the place of the carried cycle differs: the first entry
    // of last_cycles under MSTL, last_cycle under STL.
    TEST(mstl_forecasts, at_one_period_are_those_of_the_stl_adjustment)
    {
        const std::vector<double> y = two_season_series(240);
        analysis_request stl = ar1_with_mean(30);
        stl.period = 24;
        stl.deseason = deseason_method::stl;
        const analysis_result s = analyse_series(y, stl), m = analyse_series(y, mstl_request({24}, 30));
        EXPECT_EQ(m.fit.params, s.fit.params);
        EXPECT_EQ(m.forecast, s.forecast);
        ASSERT_EQ(m.intervals.size(), s.intervals.size());
        for (size_t b = 0; b < s.intervals.size(); ++b)
        {
            EXPECT_EQ(m.intervals[b].lower, s.intervals[b].lower);
            EXPECT_EQ(m.intervals[b].upper, s.intervals[b].upper);
        }
        ASSERT_EQ(m.last_cycles.size(), 1u);
        EXPECT_EQ(m.last_cycles[0], s.last_cycle);
    }

    TEST(mstl_forecasts, leave_out_a_period_with_fewer_than_three_cycles)
    {
        // 60 observations: ten daily cycles, two and a half weekly ones.
        const std::vector<double> y = two_season_series(60);
        const analysis_result a = analyse_series(y, mstl_request({6, 24}, 12));
        // The same series asked for at period 6 alone is the yardstick: dropping 24 must leave
        // that analysis unchanged apart from one more warning.
        const analysis_result alone = analyse_series(y, mstl_request({6}, 12));
        // One period is left after the drop, so it moves to the single field and the list is
        // emptied, just as if it had been requested alone.
        EXPECT_EQ(a.seasonal.period, 6);
        EXPECT_TRUE(a.seasonal.periods.empty());
        ASSERT_EQ(a.warnings.size(), alone.warnings.size() + 1);
        // The notice of the dropped period comes ahead of the warnings the analysis itself may
        // add.
        EXPECT_EQ(a.warnings[0].kind, warning_kind::period_dropped);
        EXPECT_EQ(a.warnings[0].text, "period 24 left out of the MSTL adjustment: 60 observations "
                                      "hold fewer than three of its cycles");
        EXPECT_EQ(a.forecast, alone.forecast);
    }

    // One request that must be refused, with the whole message expected. The rows fill the fields
    // by position.
    struct refusal
    {
        const char* name;
        std::vector<int32_t> periods;
        int32_t seasonal_diff;
        deseason_method deseason;
        int64_t n;
        bool gap;
        const char* message;
    };

    class mstl_refusal : public ::testing::TestWithParam<refusal>
    {
    };

    TEST_P(mstl_refusal, says_why)
    {
        const refusal& c = GetParam();
        std::vector<double> y = two_season_series(c.n);
        analysis_request r = mstl_request(c.periods, 6);
        // These two replace what mstl_request chose, so a row can pair several periods with a
        // seasonal difference, STL or no adjustment.
        r.seasonal_diff = c.seasonal_diff;
        r.deseason = c.deseason;
        if (c.gap)
        {
            // A NaN stands for a missing value. Index 10 means a row with a gap needs at least 11
            // observations.
            y[10] = std::numeric_limits<double>::quiet_NaN();
            r.method = estimation_method::ml;
        }
        try
        {
            analyse_series(y, r);
            // Reached only when nothing was thrown; without it a request wrongly accepted would
            // pass unnoticed.
            ADD_FAILURE() << "analysed";
        }
        catch (const analysis_error& e)
        {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }

    // The two short rows sit one observation under the limit: 3 x 6 = 18 against 17, and 3 x 24 =
    // 72 against 71. With two periods the shortest sets the limit, because a longer one is merely
    // left out, so that message names it.
    const refusal refusals[] = {
        {"descending", {24, 6}, 0, deseason_method::mstl, 240, false,
         "periods 24, 6: expected them ascending, each once"},
        {"twice", {6, 6}, 0, deseason_method::mstl, 240, false,
         "periods 6, 6: expected them ascending, each once"},
        {"below_two", {1, 6}, 0, deseason_method::mstl, 240, false,
         "period 1: expected at least 2 observations per cycle"},
        {"seasonal_difference", {6, 24}, 1, deseason_method::none, 240, false,
         "a seasonal difference takes one period, not 6, 24: take the seasons out with the MSTL "
         "adjustment"},
        {"stl", {6, 24}, 0, deseason_method::stl, 240, false,
         "several periods (6, 24) are taken out only by the MSTL adjustment"},
        {"no_adjustment", {6, 24}, 0, deseason_method::none, 240, false,
         "several periods (6, 24) are taken out only by the MSTL adjustment"},
        {"gap", {6, 24}, 0, deseason_method::mstl, 240, true,
         "the MSTL adjustment needs every value; a series with gaps can take Fourier terms for "
         "its seasons instead"},
        {"too_short_for_every_period", {6, 24}, 0, deseason_method::mstl, 17, false,
         "the seasonal adjustment needs at least three cycles (of its shortest period, 18 "
         "observations), not 17: its smoother fits a line to each phase's values, and a line "
         "through two of them leaves no remainder to measure the noise by"},
        {"too_short_for_one_period", {24}, 0, deseason_method::mstl, 71, false,
         "the seasonal adjustment needs at least three cycles (72 observations), not 71: its "
         "smoother fits a line to each phase's values, and a line through two of them leaves "
         "no remainder to measure the noise by"},
    };

    INSTANTIATE_TEST_SUITE_P(requests, mstl_refusal, ::testing::ValuesIn(refusals),
                             [](const ::testing::TestParamInfo<refusal>& info) {
                                 return std::string(info.param.name);
                             });

    TEST(mstl_request, to_choose_from_checks_the_list_alone)
    {
        // A choice among several periods takes what the series is long enough for, but the
        // list itself must hold.
        analysis_request r = mstl_request({24, 6}, 6);
        // No method is named because the choice is left to the analysis. Without choose_season,
        // several periods and no adjustment are refused, as the no_adjustment row shows.
        r.deseason = deseason_method::none;
        r.automatic = true;
        r.choose_season = true;
        try
        {
            analyse_series(two_season_series(240), r);
            ADD_FAILURE() << "analysed";
        }
        catch (const analysis_error& e)
        {
            EXPECT_EQ(std::string(e.what()), "periods 24, 6: expected them ascending, each once");
        }
        // The same request now holds an ascending list. Three cycles of 500 would take 1500
        // observations and there are 240, so only 6 remains, with no exception thrown.
        r.periods = {6, 500};
        EXPECT_EQ(season_periods(analyse_series(two_season_series(240), r).seasonal),
                  (std::vector<int32_t>{6}));
    }
}
