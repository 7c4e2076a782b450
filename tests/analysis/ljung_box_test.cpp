// The Ljung-Box test against values computed independently: the statistic in exact
// rational arithmetic (Python's fractions) and the p-value by scipy.stats.chi2.sf, from
// the same series, which both sides build exactly:
//   lcg(n, seed): x = (1664525 x + 1013904223) mod 2^32, value x / 2^32 - 0.5
//   ar(u, 0.9): a[t] = 0.9 a[t-1] + u[t], a[-1] = 0 (each step one rounded multiply, add)
#include "analysis/ljung_box.h"
#include "series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace armafit::analysis;
using analysis_test::lcg;

namespace
{
    std::vector<double> ar(const std::vector<double>& u, double phi)
    {
        std::vector<double> a;
        double previous = 0.0;
        for (double v : u)
        {
            previous = phi * previous + v;
            a.push_back(previous);
        }
        return a;
    }

    // Double sums in index order against the exact statistic: a few hundred roundings.
    const double statistic_tolerance = 1e-12;
    // scipy and Boost.Math each give the chi-squared tail to about 1e-15 relative; the
    // tail's sensitivity to Q adds the statistic's error times Q f(Q) / tail.
    const double p_tolerance = 1e-9;

    struct lb_case
    {
        const char* name;
        std::vector<double> r;
        int64_t fitted;
        int64_t lag, df;
        double statistic, p_value;
    };

    class ljung_box_values : public testing::TestWithParam<lb_case>
    {
    };

    TEST_P(ljung_box_values, match_the_independent_computation)
    {
        const lb_case& c = GetParam();
        const ljung_box_test t = ljung_box(c.r.data(), static_cast<int64_t>(c.r.size()), c.fitted);
        ASSERT_TRUE(t.available);
        EXPECT_EQ(t.lag, c.lag);
        EXPECT_EQ(t.df, c.df);
        EXPECT_NEAR(t.statistic, c.statistic, statistic_tolerance * c.statistic);
        EXPECT_NEAR(t.p_value, c.p_value, p_tolerance * c.p_value);
    }

    INSTANTIATE_TEST_SUITE_P(
        series, ljung_box_values,
        testing::Values(
            lb_case{"white_noise", lcg(200, 12345), 0, 10, 10, 12.567937273037801, 0.24884165290847918},
            lb_case{"white_noise_two_coefficients_fitted", lcg(200, 12345), 2, 10, 8,
                    12.567937273037801, 0.12760557163404881},
            lb_case{"strongly_autocorrelated", ar(lcg(200, 777), 0.9), 1, 10, 9, 611.7523626192369,
                    6.286507452351737e-126},
            lb_case{"short_series_lag_n_over_5", lcg(23, 5), 1, 4, 3, 8.132499900831114,
                    0.043351249924582134}),
        [](const testing::TestParamInfo<lb_case>& info) { return std::string(info.param.name); });

    TEST(ljung_box, needs_five_residuals_that_vary_and_a_degree_of_freedom_for_a_p_value)
    {
        const std::vector<double> four{1.0, 2.0, 3.0, 4.0};
        EXPECT_FALSE(ljung_box(four.data(), 4, 0).available);
        const std::vector<double> constant(50, 3.0);
        EXPECT_FALSE(ljung_box(constant.data(), 50, 0).available);
        const std::vector<double> r = lcg(50, 1);
        const ljung_box_test t = ljung_box(r.data(), 50, 10);
        EXPECT_TRUE(t.available);
        EXPECT_EQ(t.df, 0);
        EXPECT_TRUE(std::isnan(t.p_value));
    }
}
