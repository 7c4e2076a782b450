// The automatic choice among several periods: each period's strength and phase means tests,
// the MSTL adjustment at those that pass, scored on the longest one's last cycle; and
// analyse_series fits what it chose as that adjustment given.
#include "analysis/analyse_series.h"
#include "analysis/seasonal/seasonal_choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace armafit::analysis;

namespace
{
    const double two_pi = 6.283185307179586;

    // A level, a cycle of 6 of amplitude a6 and one of 20 of amplitude a20, and Gaussian
    // noise of standard deviation 1 from mt19937_64 by Box-Muller (the engine's output is
    // fixed by the standard, the transform written out here).
    std::vector<double> series(int64_t n, double a6, double a20)
    {
        std::mt19937_64 g(20270103);
        std::vector<double> y;
        for (int64_t t = 0; t < n; ++t)
        {
            const double u = (static_cast<double>(g() >> 11) + 0.5) / 9007199254740992.0;
            const double v = (static_cast<double>(g() >> 11) + 0.5) / 9007199254740992.0;
            const double e = std::sqrt(-2.0 * std::log(u)) * std::cos(two_pi * v);
            const double x = static_cast<double>(t);
            y.push_back(20.0 + a6 * std::sin(two_pi * x / 6.0) + a20 * std::cos(two_pi * x / 20.0) + e);
        }
        return y;
    }

    analysis_request choosing(std::vector<int32_t> periods)
    {
        analysis_request r;
        r.automatic = true;
        r.choose_season = true;
        r.periods = periods;
        r.max_order = {2, 2, 2};
        r.horizon = 20;
        return r;
    }

    TEST(several_seasons_choice, takes_out_the_periods_that_pass)
    {
        struct
        {
            const char* name;
            double a6, a20;
            std::vector<bool> seasonal;
            std::vector<int32_t> chosen; // empty: no season
        } cases[] = {
            {"both", 4.0, 5.0, {true, true}, {6, 20}},
            {"the shorter alone", 4.0, 0.0, {true, false}, {6}},
            {"the longer alone", 0.0, 5.0, {false, true}, {20}},
            {"neither", 0.0, 0.0, {false, false}, {}},
        };
        for (const auto& c : cases)
        {
            const std::vector<double> y = series(300, c.a6, c.a20);
            const season_choice s = choose_seasons(y.data(), 300, choosing({6, 20}), index_runner());
            ASSERT_EQ(s.periods.size(), 2u) << c.name;
            EXPECT_EQ(s.periods[0].period, 6);
            EXPECT_EQ(s.periods[1].period, 20);
            EXPECT_EQ((std::vector<bool>{s.periods[0].seasonal, s.periods[1].seasonal}), c.seasonal) << c.name;
            EXPECT_EQ(season_periods(s.chosen), c.chosen) << c.name;
            EXPECT_EQ(s.chosen.deseason, c.chosen.empty() ? deseason_method::none : deseason_method::mstl) << c.name;
            EXPECT_EQ(s.held_out, !c.chosen.empty()) << c.name;
            for (const season_option& o : s.options)
                EXPECT_EQ(season_periods(o.treatment), c.chosen) << c.name;
        }
    }

    TEST(several_seasons_choice, is_what_analyse_series_then_fits)
    {
        const std::vector<double> y = series(300, 4.0, 5.0);
        const analysis_result chosen = analyse_series(y, choosing({6, 20}));
        ASSERT_TRUE(chosen.season_chosen);
        EXPECT_EQ(season_periods(chosen.seasonal), (std::vector<int32_t>{6, 20}));
        analysis_request given = choosing({6, 20});
        given.choose_season = false;
        given.deseason = deseason_method::mstl;
        given.log = chosen.seasonal.log;
        const analysis_result alone = analyse_series(y, given);
        EXPECT_EQ(chosen.fit.params, alone.fit.params);
        EXPECT_EQ(chosen.forecast, alone.forecast);
    }

    TEST(several_seasons_choice, leaves_out_a_period_with_fewer_than_three_cycles)
    {
        // 50 observations: two and a half cycles of 20, enough for its tests but not for the
        // adjustment.
        const std::vector<double> y = series(50, 4.0, 5.0);
        const season_choice s = choose_seasons(y.data(), 50, choosing({6, 20}), index_runner());
        EXPECT_TRUE(s.periods[1].measured);
        EXPECT_EQ(season_periods(s.chosen), (std::vector<int32_t>{6}));
    }
}
