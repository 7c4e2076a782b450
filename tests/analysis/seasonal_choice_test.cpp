// The automatic choice of the seasonal transforms: no season below the strength level, and
// above it the option with the lowest holdout MASE, whose fit is then the one reported.
#include "analysis/analyse_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace armafit::analysis;

namespace
{
    // A deterministic stand-in for noise: a chaotic map's values, spread over [-1, 1].
    std::vector<double> wobble(int n)
    {
        std::vector<double> out;
        double x = 0.3;
        for (int t = 0; t < n; ++t)
        {
            x = 3.99 * x * (1.0 - x);
            out.push_back(2.0 * x - 1.0);
        }
        return out;
    }

    analysis_request automatic_with_period(int32_t S)
    {
        analysis_request r;
        r.automatic = true;
        r.choose_season = true;
        r.period = S;
        r.max_order = {2, 2, 2};
        r.horizon = S;
        return r;
    }

    // A trend from 100 to 400 with a season of amplitude 20 (L / 100)^power at level L, and
    // noise of 1: power 0 a swing of constant size, 1 one in proportion to the level.
    std::vector<double> season_growing_as(double power)
    {
        const std::vector<double> noise = wobble(120);
        std::vector<double> y;
        for (int t = 0; t < 120; ++t)
        {
            const double level = 100.0 + 2.5 * t;
            y.push_back(level + 20.0 * std::pow(level / 100.0, power) * std::sin(6.283185307179586 * t / 12.0) +
                        noise[t]);
        }
        return y;
    }

    TEST(choose_season, takes_no_season_out_of_noise)
    {
        std::vector<double> y = wobble(96);
        for (double& v : y)
            v += 50.0;
        const analysis_result a = analyse_series(y, automatic_with_period(12));
        ASSERT_TRUE(a.season_chosen);
        EXPECT_TRUE(a.season.measured);
        EXPECT_LT(a.season.strength, seasonal_strength_level);
        EXPECT_FALSE(a.season.seasonal);
        EXPECT_TRUE(a.season.options.empty());
        EXPECT_FALSE(transforms(a.seasonal));
    }

    TEST(choose_season, keeps_the_best_scored_option_and_reports_its_fit)
    {
        // A season of amplitude 20 growing with the level to the power 0.4, and
        // noise of 1: neither y nor log y has a swing of constant size, so the holdout
        // decides the log.
        const std::vector<double> y = season_growing_as(0.4);
        const analysis_result a = analyse_series(y, automatic_with_period(12));
        ASSERT_TRUE(a.season.seasonal);
        EXPECT_GT(a.season.strength, 0.9);
        ASSERT_TRUE(a.season.held_out);
        ASSERT_TRUE(a.season.spread.measured);
        EXPECT_EQ(a.season.log, log_decision::scored);
        ASSERT_EQ(a.season.options.size(), 4u); // with and without log: all values positive
        const season_option* best = nullptr;
        for (const season_option& o : a.season.options)
        {
            ASSERT_TRUE(o.scored) << o.failure;
            if (!best || o.mase < best->mase)
                best = &o;
        }
        EXPECT_EQ(a.seasonal.seasonal_diff, best->treatment.seasonal_diff);
        EXPECT_EQ(a.seasonal.deseason, best->treatment.deseason);
        EXPECT_EQ(a.seasonal.log, best->treatment.log);

        // The fit reported is the automatic search with the chosen transforms given.
        analysis_request given = automatic_with_period(12);
        given.choose_season = false;
        given.seasonal_diff = best->treatment.seasonal_diff;
        given.deseason = best->treatment.deseason;
        given.log = best->treatment.log;
        const analysis_result b = analyse_series(y, given);
        EXPECT_EQ(a.fit.params, b.fit.params);
        EXPECT_EQ(a.forecast, b.forecast);
        EXPECT_FALSE(b.season_chosen);
    }

    TEST(choose_season, scores_no_log_for_a_series_with_a_zero)
    {
        const std::vector<double> noise = wobble(60);
        std::vector<double> y;
        for (int t = 0; t < 60; ++t)
            y.push_back(t % 4 == 0 ? 0.0 : 10.0 + (t % 4) + 0.5 * noise[t]);
        const analysis_result a = analyse_series(y, automatic_with_period(4));
        ASSERT_TRUE(a.season.seasonal);
        ASSERT_EQ(a.season.options.size(), 2u);
        for (const season_option& o : a.season.options)
            EXPECT_FALSE(o.treatment.log);
    }

    TEST(choose_season, lets_a_plain_growth_of_the_swing_decide_the_log)
    {
        const struct
        {
            double power;
            log_decision decision;
            bool log;
        } cases[] = {{1.0, log_decision::taken, true}, {0.0, log_decision::left_out, false}};
        for (const auto& c : cases)
        {
            const analysis_result a = analyse_series(season_growing_as(c.power), automatic_with_period(12));
            ASSERT_TRUE(a.season.held_out) << c.power;
            EXPECT_EQ(a.season.log, c.decision) << c.power;
            ASSERT_EQ(a.season.options.size(), 2u) << c.power; // the seasonal difference and STL
            for (const season_option& o : a.season.options)
                EXPECT_EQ(o.treatment.log, c.log) << c.power;
            EXPECT_EQ(a.seasonal.log, c.log) << c.power;
        }
    }
}
