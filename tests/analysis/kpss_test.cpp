// The KPSS test and the choice of d against R: tseries::kpss.test(y, null = "Level",
// lshort = TRUE) (urca::ur.kpss(y, type = "mu", lags = "short") agrees to 1e-15) and
// forecast::ndiffs(y, test = "kpss"), run on the series below with R 4.2 (Debian 12):
//   for (f in files) { t <- kpss.test(y); cat(sprintf("%.17g %d %.17g", t$statistic,
//   t$parameter, t$p.value)) }, and the same of diff(y) and diff(y, differences = 2).
// The series: Python's random.seed(17), gauss(0, 1) rounded to 3 places: 60 values of
// white noise, then a random walk of 60 such steps, then 0.1 t plus such noise.
#include "analysis/analyse_series.h"
#include "analysis/choice/automatic_search.h"
#include "analysis/choice/kpss.h"
#include "analysis/differencing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    const std::vector<double> white_noise{
        -1.796, -0.250, 0.802, -0.203, 0.158, -1.553, -0.255, -0.410, 0.971, 0.166,
        -0.017, -0.763, -0.874, -0.009, 1.371, -1.982, -2.931, 2.085, 1.692, 0.697,
        0.405, -0.404, -0.353, -1.230, 0.660, -0.191, -2.004, -0.514, -0.553, -0.658,
        2.064, 1.166, -3.304, 0.543, 1.151, 1.421, 0.871, -2.072, 0.959, 0.108,
        1.583, 0.533, -1.548, 2.004, -1.219, 1.222, 0.498, -0.546, -2.354, -0.878,
        -0.931, -0.159, -0.190, 1.747, 0.479, 1.274, -1.193, -0.434, 1.007, 1.065,
    };
    const std::vector<double> random_walk{
        0.759, 0.320, -0.760, 1.145, 0.442, 0.065, 1.735, 1.838, 1.190, 2.106,
        1.906, 3.308, 3.195, 2.341, 4.962, 6.298, 6.471, 6.362, 4.962, 4.365,
        3.035, 3.963, 5.256, 4.922, 4.409, 4.825, 4.820, 5.392, 5.923, 6.365,
        7.043, 6.004, 6.765, 4.649, 4.768, 4.472, 4.866, 4.668, 4.919, 3.025,
        2.466, 1.616, 1.992, 2.184, 1.697, 1.134, 0.365, 0.207, 0.640, 1.356,
        1.174, 0.033, -0.869, -0.149, -1.285, -1.686, -4.148, -3.263, -3.255, -3.976,
    };
    const std::vector<double> trend{
        -0.269, 0.688, 0.042, 0.481, 0.355, -0.795, -1.271, 1.688, 0.176, 2.057,
        2.152, 0.556, 0.473, 0.676, 3.077, 1.480, 1.292, 2.585, 0.785, 1.242,
        1.354, 2.005, 0.813, 1.586, 2.503, 1.412, 1.484, 3.097, 1.694, 2.644,
        3.780, 3.159, 5.066, 3.157, 1.765, 3.840, 3.790, 4.465, 2.259, 3.729,
        5.113, 4.295, 5.344, 3.534, 4.855, 4.480, 6.200, 3.665, 6.024, 5.103,
        5.041, 4.393, 4.047, 3.728, 5.688, 4.483, 6.762, 6.146, 6.272, 7.051,
    };

    struct kpss_case
    {
        std::string name;
        const std::vector<double>* y;
        int32_t d;         // tested after d differences
        double statistic;  // R's
        double p_value;    // R's
        bool p_at_bound;   // R's p is the table's end (0.10 or 0.01)
    };

    class kpss_against_r : public ::testing::TestWithParam<kpss_case>
    {
    };

    TEST_P(kpss_against_r, statistic_lags_and_p_value)
    {
        const kpss_case& c = GetParam();
        const std::vector<double> w = c.d == 0 ? *c.y : difference(c.y->data(), 60, c.d);
        const kpss_test t = kpss(w.data(), static_cast<int64_t>(w.size()));
        EXPECT_EQ(t.n, 60 - c.d);
        EXPECT_EQ(t.lags, 3); // trunc(4 (n / 100)^(1/4)) for n = 58 .. 60, as R's
        // R sums in its own order (mean, cumsum, a vectorised product): the last few bits
        // of a 60-term sum may differ, so 1e-13 relative.
        EXPECT_NEAR(t.statistic, c.statistic, 1e-13 * c.statistic);
        EXPECT_NEAR(t.p_value, c.p_value, 1e-15);
        EXPECT_EQ(t.p_below_table || t.p_above_table, c.p_at_bound);
        EXPECT_EQ(t.stationary, c.p_value >= 0.05);
    }

    INSTANTIATE_TEST_SUITE_P(
        series, kpss_against_r,
        ::testing::Values(
            kpss_case{"white_noise", &white_noise, 0, 0.16003170180993778, 0.10, true},
            kpss_case{"white_noise_differenced", &white_noise, 1, 0.041950075413167406, 0.10, true},
            // Between the 2.5% and 1% values: an interpolated p.
            kpss_case{"random_walk", &random_walk, 0, 0.57468201224311655, 0.024937998886989401, false},
            // Between 5% and 2.5%: this walk's steps happen to fail too.
            kpss_case{"random_walk_differenced", &random_walk, 1, 0.50439407238298173,
                      0.040677010724553667, false},
            kpss_case{"random_walk_differenced_twice", &random_walk, 2, 0.041025270784057363, 0.10, true},
            kpss_case{"trend", &trend, 0, 1.532641988280558, 0.01, true},
            kpss_case{"trend_differenced", &trend, 1, 0.045220522631000001, 0.10, true}),
        [](const ::testing::TestParamInfo<kpss_case>& info) { return info.param.name; });

    TEST(kpss, a_constant_series_is_stationary_without_a_statistic)
    {
        const std::vector<double> y(20, 3.5);
        const kpss_test t = kpss(y.data(), 20);
        EXPECT_TRUE(std::isnan(t.statistic));
        EXPECT_TRUE(t.stationary);
    }

    // d as ndiffs(y, test = "kpss") gives it (0, 2 and 1), and with a lower limit.
    TEST(choose_differencing, repeats_the_test_until_it_passes_or_the_limit)
    {
        struct
        {
            const std::vector<double>* y;
            int32_t max_diff, d;
            size_t tests;
        } cases[] = {{&white_noise, 2, 0, 1}, {&random_walk, 2, 2, 3}, {&random_walk, 1, 1, 2},
                     {&random_walk, 0, 0, 1}, {&trend, 2, 1, 2}};
        for (const auto& c : cases)
        {
            const automatic_choice a = choose_differencing(c.y->data(), 60, c.max_diff);
            EXPECT_EQ(a.diff, c.d);
            EXPECT_EQ(a.kpss.size(), c.tests);
            EXPECT_EQ(a.max_diff, c.max_diff);
        }
    }

    // The walk's differences test at p = 0.0407 (R's value above), within 0.01 of the 5%
    // level: the automatic search says its d is a near thing; the other two series' tests
    // are all at the table's ends, far from it.
    TEST(automatic_search, warns_of_a_kpss_decision_near_the_level)
    {
        analysis_request r;
        r.automatic = true;
        r.rank_by = criterion::aicc;
        r.max_order = order_limits{1, 1, 1};
        const std::vector<double>* series[] = {&white_noise, &random_walk, &trend};
        for (const std::vector<double>* y : series)
        {
            const analysis_result out = analyse_series(*y, r);
            bool near = false;
            for (const analysis_warning& w : out.warnings)
                near = near || w.kind == warning_kind::kpss_near_level;
            EXPECT_EQ(near, y == &random_walk);
        }
    }
}
