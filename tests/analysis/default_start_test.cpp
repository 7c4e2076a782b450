// The default start's mean: the plain sum's bits when that sum is finite, and finite when
// only the plain sum overflows.
#include "analysis/default_start.h"
#include "series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace armafit::analysis;

namespace
{
    TEST(sample_mean, is_the_plain_index_order_sum_over_n_when_that_is_finite)
    {
        for (double scale : {1.0, 1e-300, 1e300, 3.0})
        {
            std::vector<double> y = analysis_test::lcg(1001, 42);
            for (double& v : y)
                v = (v + 0.25) * scale;
            double sum = 0.0;
            for (double v : y)
                sum = sum + v;
            EXPECT_EQ(sample_mean(y.data(), 1001), sum / 1001.0) << scale;
        }
    }

    TEST(sample_mean, of_values_near_the_largest_double_is_finite_and_within_one_rounding)
    {
        // The true means, from Python's fractions rounded once to a double:
        // mean of the four values below, and of three DBL_MAX and 1e308.
        const std::vector<double> large{1e308, 1.5e308, 1.2e308, 1.7e308};
        const double largest = 1.7976931348623157e308;
        const std::vector<double> extreme{largest, largest, largest, 1e308};
        const double true_large = 1.35e308, true_extreme = 1.5982698511467367e308;
        const double m1 = sample_mean(large.data(), 4), m2 = sample_mean(extreme.data(), 4);
        EXPECT_TRUE(std::isfinite(m1));
        EXPECT_TRUE(std::isfinite(m2));
        EXPECT_LE(std::fabs(m1 - true_large), true_large - std::nextafter(true_large, 0.0));
        EXPECT_LE(std::fabs(m2 - true_extreme), true_extreme - std::nextafter(true_extreme, 0.0));
        const std::vector<double> negative{-1e308, -1.5e308, -1.2e308, -1.7e308};
        EXPECT_EQ(sample_mean(negative.data(), 4), -m1);
    }

    TEST(default_start, puts_the_mean_in_its_slot_only)
    {
        const std::vector<double> y{1.0, 2.0, 6.0};
        model_spec m;
        m.p = 2;
        m.q = 1;
        m.mean = true;
        m.drift = true;
        EXPECT_EQ(default_start(m, y.data(), 3), (std::vector<double>{0, 0, 0, 3, 0}));
        m.mean = false;
        EXPECT_EQ(default_start(m, y.data(), 3), (std::vector<double>{0, 0, 0, 0}));
    }
}
