// psi-weights and prediction intervals of small ARIMA models, worked by hand.
#include "analysis/prediction_intervals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace armafit::analysis;

namespace
{
    struct psi_case
    {
        std::string name;
        std::vector<double> phi, theta;
        int32_t d;
        std::vector<double> psi; // psi_0 .. psi_5 (or more), exact in binary
        int32_t S = 0;           // seasonal period and difference order
        int32_t D = 0;
    };

    class psi_weights_test : public testing::TestWithParam<psi_case>
    {
    };

    TEST_P(psi_weights_test, equal_the_hand_worked_weights)
    {
        const psi_case& c = GetParam();
        EXPECT_EQ(psi_weights(c.phi, c.theta, c.d, static_cast<int64_t>(c.psi.size()), c.S, c.D),
                  c.psi);
    }

    // AR(1): psi_j = phi^j. MA(1): 1, theta, then 0. ARIMA(0,1,1): (1 - B) y = (1 + theta B) e
    // gives psi_j = 1 + theta for j >= 1. ARIMA(1,1,0): psi_j = (1 - phi^(j+1)) / (1 - phi).
    // ARIMA(0,2,0): psi_j = j + 1. ARMA(1,1): psi_j = phi^(j-1) (phi + theta).
    // (1 - B^4) y = e: 1 at every fourth lag. (1 - B)(1 - B^4) y = e: the running sum of
    // that, floor(j / 4) + 1. (1 - 0.5 B)(1 - B^4) y = (1 + 0.25 B) e: the ARMA(1,1)
    // weights above convolved with 1 at lags 0, 4, 8, ..., so psi_4 = 0.09375 + 1,
    // psi_5 = 0.046875 + 0.75, psi_6 = 0.0234375 + 0.375, psi_7 = 0.01171875 + 0.1875.
    INSTANTIATE_TEST_SUITE_P(
        small_models, psi_weights_test,
        testing::Values(
            psi_case{"ar1", {0.5}, {}, 0, {1, 0.5, 0.25, 0.125, 0.0625, 0.03125}},
            psi_case{"ar1_negative", {-0.5}, {}, 0, {1, -0.5, 0.25, -0.125, 0.0625, -0.03125}},
            psi_case{"ma1", {}, {0.25}, 0, {1, 0.25, 0, 0, 0, 0}},
            psi_case{"arima011", {}, {0.25}, 1, {1, 1.25, 1.25, 1.25, 1.25, 1.25}},
            psi_case{"arima011_theta_minus_one", {}, {-1.0}, 1, {1, 0, 0, 0, 0, 0}},
            psi_case{"arima110", {0.5}, {}, 1, {1, 1.5, 1.75, 1.875, 1.9375, 1.96875}},
            psi_case{"arima020", {}, {}, 2, {1, 2, 3, 4, 5, 6}},
            psi_case{"arma11", {0.5}, {0.25}, 0, {1, 0.75, 0.375, 0.1875, 0.09375, 0.046875}},
            psi_case{"seasonal_difference_4", {}, {}, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0}, 4, 1},
            psi_case{"difference_and_seasonal_difference_4", {}, {}, 1,
                     {1, 1, 1, 1, 2, 2, 2, 2, 3, 3}, 4, 1},
            psi_case{"arma11_seasonal_difference_4", {0.5}, {0.25}, 0,
                     {1, 0.75, 0.375, 0.1875, 1.09375, 0.796875, 0.3984375, 0.19921875}, 4, 1}),
        [](const testing::TestParamInfo<psi_case>& info) { return info.param.name; });

    // Python's statistics.NormalDist().inv_cdf(0.9) and inv_cdf(0.975).
    const double z80 = 1.2815515655446004;
    const double z95 = 1.959963984540054;

    TEST(normal_quantile, matches_an_independent_inverse)
    {
        // Both are accurate to a few units in the last place.
        EXPECT_NEAR(two_sided_normal_quantile(80.0), z80, 4e-16 * z80);
        EXPECT_NEAR(two_sided_normal_quantile(95.0), z95, 4e-16 * z95);
    }

    TEST(prediction_intervals, of_ar1_follow_the_closed_form_variance)
    {
        // AR(1), phi = 0.5, sigma = 2: the h-step error variance is
        // sigma^2 (1 - phi^(2h)) / (1 - phi^2): 4, 5, 5.25 for h = 1, 2, 3.
        const std::vector<double> f{10.0, 9.0, 8.5};
        const std::vector<interval_band> bands =
            prediction_intervals(f, psi_weights({0.5}, {}, 0, 3), 2.0, {80.0, 95.0});
        ASSERT_EQ(bands.size(), 2u);
        const double variance[3] = {4.0, 5.0, 5.25};
        const double z[2] = {z80, z95};
        for (size_t b = 0; b < 2; ++b)
        {
            EXPECT_EQ(bands[b].level, b == 0 ? 80.0 : 95.0);
            for (size_t h = 0; h < 3; ++h)
            {
                const double half = z[b] * std::sqrt(variance[h]);
                // The quantile's last bits aside, the bounds are f -+ half.
                EXPECT_NEAR(bands[b].lower[h], f[h] - half, 1e-14 * f[h]);
                EXPECT_NEAR(bands[b].upper[h], f[h] + half, 1e-14 * f[h]);
            }
        }
    }

    TEST(prediction_intervals, of_arima011_and_arima110_grow_as_worked_by_hand)
    {
        // ARIMA(0,1,1), theta = 0.25, sigma = 1: variance 1, 1 + 1.25^2, 1 + 2 * 1.25^2.
        const std::vector<double> f{0.0, 0.0, 0.0};
        const std::vector<interval_band> ma =
            prediction_intervals(f, psi_weights({}, {0.25}, 1, 3), 1.0, {95.0});
        const double ma_variance[3] = {1.0, 2.5625, 4.125};
        // ARIMA(1,1,0), phi = 0.5, sigma = 1: variance 1, 1 + 1.5^2, 1 + 1.5^2 + 1.75^2.
        const std::vector<interval_band> ar =
            prediction_intervals(f, psi_weights({0.5}, {}, 1, 3), 1.0, {95.0});
        const double ar_variance[3] = {1.0, 3.25, 6.3125};
        for (size_t h = 0; h < 3; ++h)
        {
            EXPECT_NEAR(ma[0].upper[h], z95 * std::sqrt(ma_variance[h]), 1e-15 * 4);
            EXPECT_EQ(ma[0].lower[h], -ma[0].upper[h]);
            EXPECT_NEAR(ar[0].upper[h], z95 * std::sqrt(ar_variance[h]), 1e-15 * 6);
        }
    }
}
