// The F test of the phase means beyond a piecewise-linear trend: its statistic and p-value
// against R's lm and anova on the same design, the series it cannot test, the ones on the
// trend or on trend plus season exactly, and its size on white noise.
#include "analysis/choice/seasonal_means.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    std::vector<double> integer_pattern(int n, int square, int modulus, double scale, double slope,
                                        int S, int up, double up_by, int down, double down_by)
    {
        std::vector<double> y;
        for (int t = 0; t < n; ++t)
            y.push_back((t * t * square % modulus) * scale + slope * t + (t % S == up ? up_by : 0.0) -
                        (t % S == down ? down_by : 0.0));
        return y;
    }

    // numpy's default_rng(5).standard_normal(30) + 10, the values printed by repr.
    const std::vector<double> noise_30{
        9.198068574746552,  8.675641004371855,  9.75163837790475,   10.420445238065522, 11.136046532489642,
        10.109706399321809, 9.447352679463767,  9.215219644655722,  10.74874577073459,  11.634783042958578,
        10.272768775844721, 8.766671335969228,  9.041734794563911,  11.600019088999112, 10.202882440508608,
        8.267865157560415,  9.916303807182974,  8.83677402655525,   9.370711905938446,  9.511994176723142,
        9.286686628367756,  10.55337847035329,  9.93691402807471,   9.410568741967396,  10.409637826557116,
        10.829855307061324, 8.356976628594323,  9.743269873634507,  9.019252643955987,  9.826844775137968};

    struct r_case
    {
        const char* name;
        std::vector<double> y;
        int32_t S;
        int64_t span, pieces, df_season, df_residual;
        double statistic, p_value;
    };

    class seasonal_means_against_r : public testing::TestWithParam<r_case>
    {
    };

    // Expected: R 4.2.2, t = 0:(n-1), k as below, B = cbind(t, pmax(t - (n-1) j / k, 0) for
    // j in 1..k-1), anova(lm(y ~ B), lm(y ~ B + factor(t %% S))), printed with %.17g. R
    // solves the least squares by QR, we by the normal equations: the two orders of
    // operations differ in rounding by some 1e-15 of these values, and 1e-11 stays far
    // below what one degree of freedom or knot more or fewer moves them.
    TEST_P(seasonal_means_against_r, matches_lm_and_anova)
    {
        const r_case& c = GetParam();
        const seasonal_means_f f = seasonal_means_test(c.y.data(), static_cast<int64_t>(c.y.size()), c.S, c.span);
        ASSERT_TRUE(f.measured);
        EXPECT_EQ(f.trend_pieces, c.pieces);
        EXPECT_EQ(f.df_season, c.df_season);
        EXPECT_EQ(f.df_residual, c.df_residual);
        EXPECT_NEAR(f.statistic, c.statistic, 1e-11 * c.statistic);
        EXPECT_NEAR(f.p_value, c.p_value, 1e-11 * c.p_value);
    }

    INSTANTIATE_TEST_SUITE_P(
        cases, seasonal_means_against_r,
        testing::Values(
            r_case{"white_noise_of_two_and_a_half_cycles", noise_30, 12, 21, 1, 11, 17,
                   0.78159918118752947, 0.65481684394787731},
            r_case{"quarterly_four_pieces", integer_pattern(41, 7, 13, 1.0, 0.25, 4, 1, 2.0, -1, 0.0), 4, 9, 4, 3,
                   33, 0.92127561273202152, 0.44131339766867761},
            r_case{"weekly_five_pieces", integer_pattern(64, 5, 11, 0.5, 0.125, 7, 2, 3.0, 5, 1.0), 7, 13, 5, 6, 52,
                   7.0119576887748485, 1.6763025656170448e-05}),
        [](const testing::TestParamInfo<r_case>& i) { return std::string(i.param.name); });

    TEST(seasonal_means, needs_a_residual_degree_of_freedom)
    {
        // n = 5, S = 4, span 2: k = round(4 / 2) = 2, and 5 - 2 - 4 = -1 left.
        const std::vector<double> y{1, 4, 2, 8, 5};
        const seasonal_means_f f = seasonal_means_test(y.data(), 5, 4, 2);
        EXPECT_FALSE(f.measured);
        EXPECT_EQ(f.trend_pieces, 2);
        EXPECT_EQ(f.df_residual, -1);
        // n = 8, S = 4, span 9: one line, 8 - 1 - 4 = 3 left.
        const std::vector<double> z{1, 4, 2, 8, 5, 7, 1, 3};
        const seasonal_means_f g = seasonal_means_test(z.data(), 8, 4, 9);
        EXPECT_TRUE(g.measured);
        EXPECT_EQ(g.trend_pieces, 1);
        EXPECT_EQ(g.df_residual, 3);
    }

    TEST(seasonal_means, a_trend_has_no_season_and_an_exact_season_is_certain)
    {
        // Three linear pieces, knots at 34 j / 3 (n = 35, span 12: k = round(34 / 12) = 3).
        std::vector<double> trend, seasonal;
        const double pattern[5] = {2, -1, 0.5, -3, 1.5};
        for (int t = 0; t < 35; ++t)
        {
            const double u = t * 3 / 34.0;
            const double v = u < 1 ? 10 + 2 * u : (u < 2 ? 12 - 5 * (u - 1) : 7 + 0.5 * (u - 2));
            trend.push_back(v);
            seasonal.push_back(v + pattern[t % 5]);
        }
        const seasonal_means_f f = seasonal_means_test(trend.data(), 35, 5, 12);
        ASSERT_TRUE(f.measured);
        EXPECT_EQ(f.trend_pieces, 3);
        EXPECT_EQ(f.statistic, 0.0);
        EXPECT_EQ(f.p_value, 1.0);
        const seasonal_means_f g = seasonal_means_test(seasonal.data(), 35, 5, 12);
        ASSERT_TRUE(g.measured);
        // Only rounding is left beside a season of size 1: F above 1e20 (infinite where
        // nothing is left), p below any level a test is read at.
        EXPECT_GT(g.statistic, 1e20);
        EXPECT_LT(g.p_value, 1e-100);
    }

    // Box-Muller on mt19937, whose output the standard fixes, so the series are the same on
    // every platform.
    std::vector<double> gaussian(std::mt19937& g, int n)
    {
        std::vector<double> out;
        while (static_cast<int>(out.size()) < n)
        {
            const double u = (static_cast<double>(g()) + 1.0) / 4294967297.0;
            const double v = static_cast<double>(g()) / 4294967296.0;
            out.push_back(std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v));
        }
        return out;
    }

    // The size is exact: of 2000 series of white noise (plus a trend of the test's kind,
    // which the test cannot see) about 100 reject at 5%. The bounds are 3.2 binomial
    // standard deviations (9.7) either side; the series are fixed, so the count is too,
    // and a test whose degrees of freedom or design were off would leave them.
    TEST(seasonal_means, rejects_white_noise_at_its_level)
    {
        const struct
        {
            int n;
            int32_t S;
            int64_t span;
            double slope;
        } cases[] = {{24, 12, 21, 0.0}, {30, 12, 21, 0.3}, {10, 4, 9, 0.0}, {20, 4, 9, -1.0}, {60, 7, 13, 0.05}};
        std::mt19937 g(20270103);
        for (const auto& c : cases)
        {
            int rejected = 0;
            for (int i = 0; i < 2000; ++i)
            {
                std::vector<double> y = gaussian(g, c.n);
                for (int t = 0; t < c.n; ++t)
                    y[static_cast<size_t>(t)] += 5.0 + c.slope * t;
                const seasonal_means_f f = seasonal_means_test(y.data(), c.n, c.S, c.span);
                ASSERT_TRUE(f.measured);
                rejected += f.p_value < 0.05 ? 1 : 0;
            }
            EXPECT_GE(rejected, 69) << c.n << ", S " << c.S;
            EXPECT_LE(rejected, 131) << c.n << ", S " << c.S;
        }
    }
}
