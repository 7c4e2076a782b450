// The automatic choice among several periods: each period's strength and phase means tests,
// the MSTL adjustment at those that pass, scored on the longest one's last cycle; and
// analyse_series fits what it chose as that adjustment given.
#include "analysis/analyse_series.h"
#include "analysis/seasonal/seasonal_choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using namespace armafit::analysis;

namespace
{
    const double two_pi = 6.283185307179586;

    // A level, a cycle of 6 of amplitude a6 and one of 20 of amplitude a20 (turned over in
    // the last `turned` observations), and Gaussian noise of standard deviation 1 from
    // mt19937_64 by Box-Muller (the engine's output is fixed by the standard, the transform
    // written out here).
    std::vector<double> series(int64_t n, double a6, double a20, int64_t turned = 0)
    {
        std::mt19937_64 g(20270103);
        std::vector<double> y;
        for (int64_t t = 0; t < n; ++t)
        {
            const double u = (static_cast<double>(g() >> 11) + 0.5) / 9007199254740992.0;
            const double v = (static_cast<double>(g() >> 11) + 0.5) / 9007199254740992.0;
            const double e = std::sqrt(-2.0 * std::log(u)) * std::cos(two_pi * v);
            const double x = static_cast<double>(t);
            const double sign = t < n - turned ? 1.0 : -1.0;
            y.push_back(20.0 + a6 * std::sin(two_pi * x / 6.0) + sign * a20 * std::cos(two_pi * x / 20.0) + e);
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

    // A cycle of 20 that the phase means find (20 cycles of it) but whose share of the
    // variance is below the strength level (amplitude 1 against noise of 1): scored with no
    // season beside it, the held-out cycle decides. Where the cycle goes on into that cycle,
    // a season wins; where it turns over there, no season does.
    TEST(several_seasons_choice, scores_a_weak_cycle_that_the_phase_means_find_against_none)
    {
        struct
        {
            const char* name;
            int64_t turned;
            bool season_wins;
        } cases[] = {
            {"the cycle goes on", 0, true},
            {"the cycle turns over in the held-out cycle", 20, false},
        };
        for (const auto& c : cases)
        {
            const std::vector<double> y = series(400, 0.0, 1.0, c.turned);
            const season_choice s = choose_seasons(y.data(), 400, choosing({6, 20}), index_runner());
            ASSERT_EQ(s.periods.size(), 2u) << c.name;
            const period_measures& p = s.periods[1];
            EXPECT_LT(p.strength, seasonal_strength_level) << c.name;
            EXPECT_LT(p.phase_means.p_value, phase_means_level) << c.name;
            EXPECT_FALSE(p.seasonal) << c.name;
            EXPECT_TRUE(p.kept) << c.name;
            EXPECT_FALSE(s.periods[0].kept) << c.name; // no cycle of 6: its phase means do not reject
            ASSERT_TRUE(s.held_out) << c.name;
            // The MSTL adjustment at 20 without and with log, then none (the conditional fit
            // of this request takes no Fourier terms).
            ASSERT_EQ(s.options.size(), 3u) << c.name;
            const season_option& none = s.options.back();
            EXPECT_EQ(transform_name(none.treatment), "") << c.name;
            EXPECT_TRUE(none.fourier.empty()) << c.name;
            ASSERT_TRUE(none.scored) << c.name;
            double best_season = HUGE_VAL;
            for (size_t i = 0; i + 1 < s.options.size(); ++i)
            {
                const season_option& o = s.options[i];
                EXPECT_EQ(season_periods(o.treatment), std::vector<int32_t>{20}) << c.name;
                if (o.scored)
                    best_season = std::min(best_season, o.mase);
            }
            EXPECT_EQ(best_season < none.mase, c.season_wins) << c.name;
            const bool none_chosen = s.chosen.deseason == deseason_method::none && s.fourier.empty();
            EXPECT_EQ(none_chosen, !c.season_wins) << c.name;
            EXPECT_EQ(season_periods(s.chosen), c.season_wins ? std::vector<int32_t>{20} : std::vector<int32_t>{})
                << c.name;
        }
    }

    // Beside a period that passes both tests, one found by its phase means alone changes
    // nothing: the options are at the passing period, and no season is not scored.
    TEST(several_seasons_choice, a_weak_cycle_beside_a_strong_one_is_left_out)
    {
        const std::vector<double> y = series(400, 3.0, 1.0);
        const season_choice s = choose_seasons(y.data(), 400, choosing({6, 20}), index_runner());
        ASSERT_EQ(s.periods.size(), 2u);
        EXPECT_TRUE(s.periods[0].seasonal);
        const period_measures& weak = s.periods[1];
        ASSERT_LT(weak.strength, seasonal_strength_level);
        ASSERT_LT(weak.phase_means.p_value, phase_means_level);
        EXPECT_TRUE(s.periods[0].kept);
        EXPECT_FALSE(weak.kept);
        ASSERT_TRUE(s.held_out);
        ASSERT_FALSE(s.options.empty());
        for (const season_option& o : s.options)
            EXPECT_EQ(season_periods(o.treatment), std::vector<int32_t>{6});
        EXPECT_EQ(season_periods(s.chosen), std::vector<int32_t>{6});
    }
}
