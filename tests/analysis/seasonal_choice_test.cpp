// The automatic choice of the seasonal transforms: no season below the strength level, and
// above it the option with the lowest holdout MASE, whose fit is then the one reported.
#include "analysis/analyse_series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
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

    // numpy's default_rng(5).standard_normal(30) + 10, the values printed by repr: white
    // noise of two and a half monthly cycles, whose decomposition's strength is above the
    // level (0.72) because the season follows the noise closely on so few cycles.
    const std::vector<double> noise_30{
        9.198068574746552,  8.675641004371855,  9.75163837790475,   10.420445238065522, 11.136046532489642,
        10.109706399321809, 9.447352679463767,  9.215219644655722,  10.74874577073459,  11.634783042958578,
        10.272768775844721, 8.766671335969228,  9.041734794563911,  11.600019088999112, 10.202882440508608,
        8.267865157560415,  9.916303807182974,  8.83677402655525,   9.370711905938446,  9.511994176723142,
        9.286686628367756,  10.55337847035329,  9.93691402807471,   9.410568741967396,  10.409637826557116,
        10.829855307061324, 8.356976628594323,  9.743269873634507,  9.019252643955987,  9.826844775137968};

    TEST(choose_season, asks_the_phase_means_test_of_a_strong_strength)
    {
        const analysis_result a = analyse_series(noise_30, automatic_with_period(12));
        ASSERT_TRUE(a.season.measured);
        EXPECT_GE(a.season.strength, seasonal_strength_level);
        ASSERT_TRUE(a.season.phase_means.measured);
        EXPECT_GE(a.season.phase_means.p_value, phase_means_level);
        EXPECT_FALSE(a.season.seasonal);
        EXPECT_FALSE(transforms(a.seasonal));
    }

    // Box-Muller on mt19937, whose output the standard fixes.
    std::vector<double> gaussian(std::mt19937& g, int n)
    {
        std::vector<double> out;
        while (static_cast<int>(out.size()) < n)
        {
            const double u = (static_cast<double>(g()) + 1.0) / 4294967297.0;
            const double v = static_cast<double>(g()) / 4294967296.0;
            out.push_back(10.0 + std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v));
        }
        return out;
    }

    // On white noise of two to three cycles the strength alone took a seasonal step on
    // three series in four or more; with the test, on at most its 5%. Of 60 fixed series a
    // length, 3 are expected; 9 or more has a chance of 0.3% at a true 5%.
    TEST(choose_season, takes_a_seasonal_step_in_white_noise_at_most_at_the_tests_level)
    {
        const struct
        {
            int n;
            int32_t S;
        } cases[] = {{8, 4}, {10, 4}, {12, 4}, {14, 7}, {18, 7}, {24, 12}, {30, 12}, {36, 12}};
        std::mt19937 g(5);
        for (const auto& c : cases)
        {
            int stepped = 0;
            for (int i = 0; i < 60; ++i)
            {
                analysis_request r = automatic_with_period(c.S);
                r.horizon = 0;
                stepped += transforms(analyse_series(gaussian(g, c.n), r).seasonal) ? 1 : 0;
            }
            EXPECT_LT(stepped, 9) << c.n << ", S " << c.S;
        }
    }

    // The STL adjustment takes three whole cycles: a strong season of three to four
    // cycles gets the seasonal difference, nothing held out; from four on, the options
    // are scored on a training part of three or more, the STL ones too.
    TEST(choose_season, scores_the_adjustment_only_on_three_cycles_or_more)
    {
        const std::vector<double> y = season_growing_as(0.0);
        const struct
        {
            int n;
            bool held_out;
        } cases[] = {{36, false}, {47, false}, {48, true}, {53, true}};
        for (const auto& c : cases)
        {
            const std::vector<double> part(y.begin(), y.begin() + c.n);
            const analysis_result a = analyse_series(part, automatic_with_period(12));
            ASSERT_TRUE(a.season.seasonal) << c.n;
            EXPECT_EQ(a.season.held_out, c.held_out) << c.n;
            if (!c.held_out)
            {
                EXPECT_EQ(a.seasonal.seasonal_diff, 1) << c.n;
                EXPECT_EQ(a.seasonal.deseason, deseason_method::none) << c.n;
                continue;
            }
            bool stl_scored = false;
            for (const season_option& o : a.season.options)
            {
                EXPECT_TRUE(o.scored) << c.n << ": " << o.failure;
                stl_scored = stl_scored || (o.scored && o.treatment.deseason == deseason_method::stl);
            }
            EXPECT_TRUE(stl_scored) << c.n;
        }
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
