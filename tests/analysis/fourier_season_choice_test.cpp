// The Fourier option of the automatic choice among several periods: its pairs chosen by
// AICc on the training part, scored on the held-out cycle beside the MSTL adjustment, and
// the only option where a period is not whole.
#include "analysis/accuracy_measures.h"
#include "analysis/analyse_series.h"
#include "analysis/analysis_error.h"
#include "analysis/seasonal/seasonal_choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace armafit::analysis;

namespace
{
    const double two_pi = 6.283185307179586;

    // Gaussian noise of standard deviation sd from mt19937_64 by Box-Muller (the engine's
    // output is fixed by the standard, the transform written out here).
    std::vector<double> noise(int64_t n, double sd)
    {
        // The seed is fixed, so each call starts the same stream: noise(240, sd) is the first 240
        // values of noise(300, sd), and the smooth and sharp series carry the same disturbances. A
        // different seed or number of draws per value changes the data behind every expected
        // choice below.
        std::mt19937_64 g(20270103);
        std::vector<double> e;
        for (int64_t t = 0; t < n; ++t)
        {
            // The shift keeps the top 53 bits, as many as a double holds, and the divisor is 2^53.
            // Adding 0.5 keeps u above zero: a draw of 0 gives 2^-54, whose logarithm is finite,
            // where log(0) would make the value infinite.
            const double u = (static_cast<double>(g() >> 11) + 0.5) / 9007199254740992.0;
            const double v = (static_cast<double>(g() >> 11) + 0.5) / 9007199254740992.0;
            e.push_back(sd * std::sqrt(-2.0 * std::log(u)) * std::cos(two_pi * v));
        }
        return e;
    }

    // Two harmonics of a weekly cycle and one of a cycle of 30.5, not whole: smooth seasons
    // that two and one pairs describe exactly.
    std::vector<double> smooth_seasons(int64_t n)
    {
        std::vector<double> y = noise(n, 0.5);
        for (int64_t t = 0; t < n; ++t)
        {
            const double x = static_cast<double>(t);
            // The sine and cosine at 7 are its first and second harmonics, hence two pairs; the
            // single sine at 30.5 needs one. The test of the chosen pairs expects exactly {2, 1},
            // so a harmonic added here changes that answer.
            y[static_cast<size_t>(t)] += 30.0 + 4.0 * std::sin(two_pi * x / 7.0) + 2.0 * std::cos(2.0 * two_pi * x / 7.0) +
                    5.0 * std::sin(two_pi * x / 30.5);
        }
        return y;
    }

    // A season of 6 that alternates, +-4 at odd and even t, which no Fourier pair of
    // period 6 within its limit of two can follow (its third harmonic), and one of 20.
    std::vector<double> sharp_seasons(int64_t n)
    {
        std::vector<double> y = noise(n, 0.5);
        for (int64_t t = 0; t < n; ++t)
            y[static_cast<size_t>(t)] += 20.0 + (t % 2 == 0 ? 4.0 : -4.0) + 5.0 * std::cos(two_pi * static_cast<double>(t) / 20.0);
        return y;
    }

    // The request the tests here start from: seasons and orders are both left to the search, and
    // no period is named until a caller adds one.
    analysis_request choosing()
    {
        analysis_request r;
        r.automatic = true;
        r.choose_season = true;
        // The Fourier terms are regressors, which the conditional fit alone cannot estimate; with
        // css here no Fourier option would be tried.
        r.method = estimation_method::css_ml;
        r.max_order = {2, 2, 2};
        r.horizon = 10;
        return r;
    }

    // Cycles are doubles, so a length such as 30.5 can be asked for; choosing_periods takes whole
    // numbers only.
    analysis_request choosing_cycles(std::vector<double> cycles)
    {
        analysis_request r = choosing();
        r.cycle_periods = cycles;
        return r;
    }

    analysis_request choosing_periods(std::vector<int32_t> periods)
    {
        analysis_request r = choosing();
        r.periods = periods;
        return r;
    }

    // The holdout MASE of option o as its own analyse_series of the first m values gives it.
    double own_mase(const std::vector<double>& y, int64_t m, int64_t h, int32_t shortest,
                    const analysis_request& base, const season_option& o)
    {
        // Starts from the request the choice was given, so method and order limits agree, then
        // replaces everything the option decides. y must hold at least m + h values, since the h
        // after the first m are the actuals.
        analysis_request r = base;
        // With the choice left on, the call would search the seasons again instead of fitting
        // option o.
        r.choose_season = false;
        r.cycle_periods.clear();
        r.period = o.treatment.period;
        r.periods = o.treatment.periods;
        r.deseason = o.treatment.deseason;
        r.log = o.treatment.log;
        r.fourier = o.fourier;
        r.horizon = h;
        // Only point forecasts are scored: no levels here goes with the empty sums and the null
        // bounds below.
        r.levels.clear();
        // The fit sees the first m values only. For the smooth series m is 209 and h is 31, so
        // y[209] to y[239] are scored without having been fitted.
        const analysis_result a = analyse_series(y.data(), m, r);
        accuracy_sums s = empty_sums({});
        for (int64_t i = 0; i < h; ++i)
            add_forecast(s, y[static_cast<size_t>(m + i)], a.forecast[static_cast<size_t>(i)],
                         naive_scale(y.data(), m, shortest), nullptr, nullptr);
        return measures_of(s).mase;
    }

    TEST(fourier_season_choice, finds_the_pairs_of_two_cycles_one_not_whole)
    {
        const std::vector<double> y = smooth_seasons(240);
        const season_choice c = choose_seasons(y.data(), 240, choosing_cycles({7.0, 30.5}), index_runner());
        ASSERT_EQ(c.periods.size(), 2u);
        // The whole period is the cycle rounded, 30.5 to 31, while the cycle itself is kept
        // unrounded for the Fourier terms.
        EXPECT_EQ((std::vector<int32_t>{c.periods[0].period, c.periods[1].period}), (std::vector<int32_t>{7, 31}));
        EXPECT_EQ(c.periods[1].cycle, 30.5);
        EXPECT_TRUE(c.periods[0].seasonal && c.periods[1].seasonal);
        ASSERT_TRUE(c.held_out);
        ASSERT_FALSE(c.options.empty());
        for (const season_option& o : c.options)
        {
            EXPECT_EQ(o.treatment.deseason, deseason_method::none); // no MSTL at 30.5
            EXPECT_EQ(o.fourier.size(), 2u);
            EXPECT_FALSE(o.trials.empty());
        }
        ASSERT_EQ(c.fourier.size(), 2u);
        EXPECT_EQ(c.fourier[0].period, 7.0);
        EXPECT_EQ(c.fourier[1].period, 30.5);
        EXPECT_EQ((std::vector<int32_t>{c.fourier[0].pairs, c.fourier[1].pairs}), (std::vector<int32_t>{2, 1}));
    }

    TEST(fourier_season_choice, leaves_the_mstl_adjustment_where_it_forecasts_better)
    {
        const std::vector<double> y = sharp_seasons(300);
        const season_choice c = choose_seasons(y.data(), 300, choosing_periods({6, 20}), index_runner());
        ASSERT_TRUE(c.held_out);
        // Counts the Fourier options, so that MSTL is shown to win against at least one of them
        // and not for want of a rival.
        int fourier_options = 0;
        for (const season_option& o : c.options)
            fourier_options += o.fourier.empty() ? 0 : 1;
        EXPECT_GT(fourier_options, 0);
        EXPECT_EQ(c.chosen.deseason, deseason_method::mstl);
        EXPECT_TRUE(c.fourier.empty());
        // By the conditional fit, which cannot fit regressors, the Fourier option is not tried.
        analysis_request css = choosing_periods({6, 20});
        css.method = estimation_method::css;
        for (const season_option& o : choose_seasons(y.data(), 300, css, index_runner()).options)
            EXPECT_TRUE(o.fourier.empty());
    }

    TEST(fourier_season_choice, scores_are_those_of_each_options_own_fit)
    {
        struct
        {
            const char* name;
            std::vector<double> y;
            analysis_request request;
            // The shortest period is the lag of the MASE scale; the longest is the number of
            // values held out.
            int32_t shortest, longest;
        } cases[] = {
            {"smooth, 7 and 30.5", smooth_seasons(240), choosing_cycles({7.0, 30.5}), 7, 31},
            {"sharp, 6 and 20", sharp_seasons(300), choosing_periods({6, 20}), 6, 20},
        };
        for (const auto& k : cases)
        {
            // One longest cycle is held out: 240 - 31 = 209 values train the smooth case, 300 - 20
            // = 280 the sharp one.
            const int64_t n = static_cast<int64_t>(k.y.size()), m = n - k.longest;
            const season_choice c = choose_seasons(k.y.data(), n, k.request, index_runner());
            for (const season_option& o : c.options)
            {
                ASSERT_TRUE(o.scored) << k.name << ": " << o.failure;
                // Compared exactly, with no tolerance: the choice must fit and score an option
                // just as a separate analysis does.
                EXPECT_EQ(o.mase, own_mase(k.y, m, k.longest, k.shortest, k.request, o)) << k.name;
            }
        }
    }

    TEST(fourier_season_choice, is_what_analyse_series_then_fits)
    {
        const std::vector<double> y = smooth_seasons(240);
        const analysis_result chosen = analyse_series(y, choosing_cycles({7.0, 30.5}));
        ASSERT_TRUE(chosen.season_chosen);
        ASSERT_EQ(chosen.season.fourier.size(), 2u);
        analysis_request given = choosing();
        given.choose_season = false;
        // Only the Fourier terms and the log are handed over. The orders are still searched, so
        // equal parameters also show that both runs settle on the same model.
        given.fourier = chosen.season.fourier;
        given.log = chosen.seasonal.log;
        const analysis_result alone = analyse_series(y, given);
        EXPECT_EQ(chosen.fit.params, alone.fit.params);
        EXPECT_EQ(chosen.forecast, alone.forecast);
        // Checked first because the loop indexes both lists by the length of one.
        ASSERT_EQ(chosen.regression.size(), alone.regression.size());
        for (size_t i = 0; i < chosen.regression.size(); ++i)
        {
            EXPECT_EQ(chosen.regression[i].name, alone.regression[i].name);
            EXPECT_EQ(chosen.regression[i].value, alone.regression[i].value);
        }
    }

    TEST(fourier_season_choice, refuses_what_cannot_take_a_period_that_is_not_whole)
    {
        const std::vector<double> y = smooth_seasons(240);
        struct
        {
            const char* name;
            analysis_request request;
        } cases[] = {
            {"the conditional fit", choosing_cycles({7.0, 30.5})},
            {"no automatic search", choosing_cycles({30.5})},
            {"the same whole period twice", choosing_cycles({7.4, 7.0})},
        };
        // Changed by position, so these two lines depend on the order of the cases above. The
        // third keeps its request: 7.4 rounds to 7 and collides with 7.0.
        cases[0].request.method = estimation_method::css;
        cases[1].request.automatic = false;
        for (const auto& k : cases)
            EXPECT_THROW(analyse_series(y, k.request), analysis_error) << k.name;
    }
}
