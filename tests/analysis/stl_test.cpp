// The seasonal-trend decomposition on series whose trend and season are known by
// construction, its robustness to outliers, the default spans, the seasonal strength on
// hand-worked decompositions, and the options it refuses. Its agreement with R's stl on
// real series is stl_against_r.py's.
#include "analysis/analysis_error.h"
#include "analysis/seasonal/stl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    // A zero-sum monthly pattern (its twelve values add to 0 exactly).
    const std::vector<double> pattern{3, -1, 4, 1, -5, 9, -2, 6, -5, 3, -5, -8};

    struct known_series
    {
        std::vector<double> y, trend, seasonal;
    };

    // 10 + 0.5 t plus the pattern of the given period (its first values, shifted to sum to
    // 0 when period != 12), plus uniform noise on [-noise, noise) from mt19937, which the
    // standard fixes exactly.
    known_series make_series(int64_t n, int32_t period, double noise)
    {
        std::vector<double> p(pattern.begin(), pattern.begin() + period);
        double sum = 0.0;
        for (double v : p)
            sum += v;
        for (double& v : p)
            v -= sum / period;
        std::mt19937 g(20261225);
        known_series s;
        for (int64_t t = 0; t < n; ++t)
        {
            s.trend.push_back(10.0 + 0.5 * static_cast<double>(t));
            s.seasonal.push_back(p[static_cast<size_t>(t % period)]);
            const double e = noise * (2.0 * (static_cast<double>(g()) / 4294967296.0) - 1.0);
            s.y.push_back(s.trend.back() + s.seasonal.back() + e);
        }
        return s;
    }

    double largest_error(const std::vector<double>& a, const std::vector<double>& b)
    {
        double worst = 0.0;
        for (size_t i = 0; i < a.size(); ++i)
            worst = std::fmax(worst, std::fabs(a[i] - b[i]));
        return worst;
    }

    stl_options options_for(int32_t period)
    {
        stl_options o;
        o.period = period;
        return o;
    }

    struct recovery_case
    {
        const char* name;
        stl_options options;
    };

    stl_options with(int32_t period, int32_t seasonal, int32_t trend, int32_t low_pass,
                      int32_t inner, int32_t outer)
    {
        stl_options o;
        o.period = period;
        o.seasonal = seasonal;
        o.trend = trend;
        o.low_pass = low_pass;
        o.inner = inner;
        o.outer = outer;
        return o;
    }

    class stl_recovery : public testing::TestWithParam<recovery_case>
    {
    };

    // Local lines reproduce a line, the subseries of line plus season are lines, and moving
    // averages over whole cycles cancel a zero-sum season while keeping a line, so without
    // noise every pass gives back the trend and the season up to rounding: a few hundred
    // operations on values below 100 leave under 1e-11. A moving average off centre by one
    // observation would err by the slope, 0.5.
    TEST_P(stl_recovery, gives_back_line_and_season_without_noise)
    {
        const stl_options& o = GetParam().options;
        const known_series s = make_series(120, o.period, 0.0);
        const stl_decomposition d = stl(s.y.data(), 120, o);
        EXPECT_LT(largest_error(d.trend, s.trend), 1e-11);
        EXPECT_LT(largest_error(d.seasonal, s.seasonal), 1e-11);
    }

    // The noise is at most 0.05. Each estimate is, for fixed weights, a weighted average of
    // the noise whose weights add in absolute value to about 1 inside the series and at
    // most about 3 at its ends (extrapolating lines), so it errs by well under 0.15; a step
    // out of place errs by the slope 0.5 or by the season's own size.
    TEST_P(stl_recovery, recovers_line_and_season_under_small_noise)
    {
        const stl_options& o = GetParam().options;
        const known_series s = make_series(120, o.period, 0.05);
        const stl_decomposition d = stl(s.y.data(), 120, o);
        EXPECT_LT(largest_error(d.trend, s.trend), 0.15);
        EXPECT_LT(largest_error(d.seasonal, s.seasonal), 0.15);
    }

    // The remainder is defined as y - seasonal - trend, so it is that bit for bit, and the
    // three add back to y up to the rounding of two sums.
    TEST_P(stl_recovery, remainder_is_what_season_and_trend_leave)
    {
        const stl_options& o = GetParam().options;
        const known_series s = make_series(120, o.period, 0.05);
        const stl_decomposition d = stl(s.y.data(), 120, o);
        ASSERT_EQ(d.remainder.size(), s.y.size());
        for (size_t i = 0; i < s.y.size(); ++i)
        {
            EXPECT_EQ(d.remainder[i], s.y[i] - d.seasonal[i] - d.trend[i]) << i;
            EXPECT_NEAR(d.seasonal[i] + d.trend[i] + d.remainder[i], s.y[i], 1e-13) << i;
        }
    }

    INSTANTIATE_TEST_SUITE_P(
        spans, stl_recovery,
        testing::Values(recovery_case{"monthly_defaults", with(12, 7, 0, 0, 2, 0)},
                        recovery_case{"monthly_one_inner_pass", with(12, 7, 0, 0, 1, 0)},
                        recovery_case{"monthly_wide_spans", with(12, 13, 35, 15, 2, 0)},
                        recovery_case{"monthly_robust", with(12, 7, 0, 0, 1, 15)},
                        recovery_case{"quarterly", with(4, 7, 0, 0, 2, 0)},
                        recovery_case{"odd_period_robust", with(7, 9, 0, 0, 1, 5)},
                        recovery_case{"period_two", with(2, 7, 0, 0, 2, 0)},
                        recovery_case{"spans_beyond_the_subseries", with(12, 31, 241, 0, 2, 0)}),
        [](const testing::TestParamInfo<recovery_case>& info) { return info.param.name; });

    TEST(stl_weights, are_ones_without_robustness_passes)
    {
        const known_series s = make_series(60, 12, 0.05);
        const stl_decomposition d = stl(s.y.data(), 60, options_for(12));
        for (double w : d.weights)
            EXPECT_EQ(w, 1.0);
    }

    // Three outliers of 40 against noise of 0.05: their remainders are far beyond six
    // median remainders, so their weights are 0 and the rest recover as without them; the
    // plain decomposition spreads them into the season and the trend.
    TEST(stl_weights, robustness_passes_set_outliers_aside)
    {
        known_series s = make_series(120, 12, 0.05);
        const size_t outliers[] = {17, 58, 101};
        for (size_t i : outliers)
            s.y[i] += 40.0;
        stl_options o = options_for(12);
        o.inner = 1;
        o.outer = 15;
        const stl_decomposition robust = stl(s.y.data(), 120, o);
        for (size_t i : outliers)
            EXPECT_EQ(robust.weights[i], 0.0) << i;
        EXPECT_LT(largest_error(robust.trend, s.trend), 0.15);
        EXPECT_LT(largest_error(robust.seasonal, s.seasonal), 0.15);

        const stl_decomposition plain = stl(s.y.data(), 120, options_for(12));
        EXPECT_GT(largest_error(plain.seasonal, s.seasonal), 1.0);
    }

    // The trend span's default, 3 p s / (2 s - 3) rounded up to odd: 21 exactly for p = 11,
    // s = 7 (a rounding up of 21 would make it 23); 22.91 -> 23 for p = 12, s = 7. The
    // low-pass default is the least odd span >= p: 11 and 13.
    TEST(stl_defaults, trend_and_low_pass_spans)
    {
        struct
        {
            int32_t period, trend, low_pass, wrong_trend;
        } cases[] = {{11, 21, 11, 23}, {12, 23, 13, 21}};
        for (const auto& c : cases)
        {
            const known_series s = make_series(6 * c.period, c.period, 0.05);
            const int64_t n = static_cast<int64_t>(s.y.size());
            const stl_decomposition by_default = stl(s.y.data(), n, options_for(c.period));
            stl_options o = options_for(c.period);
            o.trend = c.trend;
            o.low_pass = c.low_pass;
            const stl_decomposition given = stl(s.y.data(), n, o);
            EXPECT_EQ(by_default.trend, given.trend) << c.period;
            EXPECT_EQ(by_default.seasonal, given.seasonal) << c.period;
            o.trend = c.wrong_trend;
            EXPECT_NE(by_default.trend, stl(s.y.data(), n, o).trend) << c.period;
        }
    }

    stl_decomposition from_parts(std::vector<double> seasonal, std::vector<double> remainder)
    {
        stl_decomposition d;
        d.seasonal = seasonal;
        d.remainder = remainder;
        d.trend.assign(seasonal.size(), 0.0);
        d.weights.assign(seasonal.size(), 1.0);
        return d;
    }

    // Worked by hand: remainders 1, -1, -1, 1 (squares add to 4) and seasonal + remainder
    // 2, -2, 0, 0 (squares add to 8) give 1 - 4/8; a shift of the remainders by 3 moves both
    // means and changes nothing; a remainder that varies more than seasonal + remainder
    // gives 0, not a negative strength; so does a series with nothing left beside the trend.
    TEST(seasonal_strength, hand_worked_decompositions)
    {
        EXPECT_EQ(seasonal_strength(from_parts({1, -1, 1, -1}, {1, -1, -1, 1})), 0.5);
        EXPECT_EQ(seasonal_strength(from_parts({1, -1, 1, -1}, {4, 2, 2, 4})), 0.5);
        EXPECT_EQ(seasonal_strength(from_parts({1, -1, 1, -1}, {-1, 2, -1, 0})), 0.0);
        EXPECT_EQ(seasonal_strength(from_parts({1, 1, -1, -1}, {-1, -1, 1, 1})), 0.0);
        EXPECT_EQ(seasonal_strength(from_parts({0, 0, 0, 0}, {0, 0, 0, 0})), 0.0);
    }

    // A season of size about 5 against noise of 0.05 leaves a remainder variance some 1e-4
    // of the season's: a strength near 1. White noise has no season, but the subseries
    // smooth of span 7 keeps some of it (the squares of its normalised tricube weights add
    // to about a quarter inside the series, more at its ends), so the strength comes out
    // near a third: above 0, well below the 0.64 that marks a season.
    TEST(seasonal_strength, near_one_for_a_season_and_low_for_white_noise)
    {
        const known_series s = make_series(120, 12, 0.05);
        EXPECT_GT(seasonal_strength(stl(s.y.data(), 120, options_for(12))), 0.99);

        for (uint32_t seed : {1u, 2u, 3u, 4u, 5u})
        {
            std::mt19937 g(seed);
            std::normal_distribution<double> z;
            std::vector<double> noise;
            for (int i = 0; i < 240; ++i)
                noise.push_back(z(g));
            const double strength = seasonal_strength(stl(noise.data(), 240, options_for(12)));
            EXPECT_GE(strength, 0.0) << seed;
            EXPECT_LT(strength, 0.5) << seed;
        }
    }

    struct refusal_case
    {
        const char* name;
        stl_options options;
        int64_t n;
        double bad_value; // put at observation 3 when not 0
        const char* message_part;
    };

    stl_options changed(void (*change)(stl_options&))
    {
        stl_options o = options_for(12);
        change(o);
        return o;
    }

    class stl_refusal : public testing::TestWithParam<refusal_case>
    {
    };

    TEST_P(stl_refusal, throws_with_a_clear_message)
    {
        const refusal_case& c = GetParam();
        std::vector<double> y = make_series(c.n, c.options.period >= 2 ? c.options.period : 12, 0.05).y;
        if (c.bad_value != 0.0)
            y[2] = c.bad_value;
        try
        {
            stl(y.data(), c.n, c.options);
            FAIL() << "no error";
        }
        catch (const analysis_error& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();

    INSTANTIATE_TEST_SUITE_P(
        options, stl_refusal,
        testing::Values(
            refusal_case{"period_1", changed([](stl_options& o) { o.period = 1; }), 48, 0, "period must be at least 2, not 1"},
            refusal_case{"period_0", changed([](stl_options& o) { o.period = 0; }), 48, 0, "period must be at least 2, not 0"},
            refusal_case{"seasonal_5", changed([](stl_options& o) { o.seasonal = 5; }), 48, 0, "seasonal span must be odd and at least 7, not 5"},
            refusal_case{"seasonal_even", changed([](stl_options& o) { o.seasonal = 8; }), 48, 0, "seasonal span must be odd and at least 7, not 8"},
            refusal_case{"seasonal_0", changed([](stl_options& o) { o.seasonal = 0; }), 48, 0, "seasonal span must be odd and at least 7, not 0"},
            refusal_case{"trend_1", changed([](stl_options& o) { o.trend = 1; }), 48, 0, "trend span must be odd and at least 3 (or 0 for its default), not 1"},
            refusal_case{"trend_even", changed([](stl_options& o) { o.trend = 24; }), 48, 0, "trend span must be odd and at least 3"},
            refusal_case{"trend_negative", changed([](stl_options& o) { o.trend = -3; }), 48, 0, "trend span must be odd and at least 3"},
            refusal_case{"low_pass_even", changed([](stl_options& o) { o.low_pass = 12; }), 48, 0, "low-pass span must be odd and at least 3"},
            refusal_case{"seasonal_degree_2", changed([](stl_options& o) { o.seasonal_degree = 2; }), 48, 0, "seasonal degree must be 0 or 1, not 2"},
            refusal_case{"trend_degree_negative", changed([](stl_options& o) { o.trend_degree = -1; }), 48, 0, "trend degree must be 0 or 1, not -1"},
            refusal_case{"low_pass_degree_2", changed([](stl_options& o) { o.low_pass_degree = 2; }), 48, 0, "low-pass degree must be 0 or 1, not 2"},
            refusal_case{"no_inner_pass", changed([](stl_options& o) { o.inner = 0; }), 48, 0, "inner loop needs at least 1 pass"},
            refusal_case{"negative_outer", changed([](stl_options& o) { o.outer = -1; }), 48, 0, "robustness passes cannot be negative"},
            refusal_case{"under_two_cycles", options_for(12), 23, 0, "period 12 needs at least 24 observations, not 23"},
            refusal_case{"empty", options_for(12), 0, 0, "needs at least 24 observations, not 0"},
            refusal_case{"infinite_value", options_for(12), 48, inf, "observation 3 is not a finite number"},
            refusal_case{"missing_value", options_for(12), 48, nan, "observation 3 is not a finite number"}),
        [](const testing::TestParamInfo<refusal_case>& info) { return info.param.name; });

    // The least it accepts: period 2, four observations, the narrowest spans.
    TEST(stl_limits, smallest_accepted_series_and_spans)
    {
        const std::vector<double> y{1.0, 3.0, 2.0, 5.0};
        stl_options o = options_for(2);
        o.trend = 3;
        o.low_pass = 3;
        const stl_decomposition d = stl(y.data(), 4, o);
        for (size_t i = 0; i < y.size(); ++i)
        {
            EXPECT_TRUE(std::isfinite(d.seasonal[i])) << i;
            EXPECT_TRUE(std::isfinite(d.trend[i])) << i;
        }
    }
}
