// The filter's exact forecasts and variances against dense Gaussian conditioning in long
// double, with the differenced series' forecasts integrated from the last observed levels.
#include "dense_gaussian.h"
#include "gaussian_series.h"
#include "reference_model.h"

#include "analysis/likelihood/exact_forecast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace armafit::analysis;
using likelihood_test::arma_series;
using likelihood_test::dense_model_of;
using likelihood_test::integrated;
using likelihood_test::model;

namespace
{
    const double gap = std::numeric_limits<double>::quiet_NaN();

    // The forecasts are linear in the data: the filter's roundings (a few units of 1.1e-16
    // per step over at most 60 steps) reach them amplified by V's condition, within 1e2
    // for these models, so 1e-12 at worst; the variances lose at most a digit more to the
    // difference Gamma - C' V^-1 C and, integrated, sum up to H^2 such terms. 1e-10 is ten
    // times those bounds.
    const double tolerance = 1e-10;

    // Any positive sigma: the variances scale by its square.
    const double sigma = 1.3;

    struct forecast_case
    {
        std::string name;
        model_spec m;
        std::vector<double> params; // slot order
        std::vector<double> b;      // the levels, NaN at gaps
        int32_t d, S, D;
        int64_t H;
    };

    void PrintTo(const forecast_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    std::vector<double> with_gaps(std::vector<double> b, const std::vector<int64_t>& at)
    {
        for (int64_t s : at)
            b[s] = gap;
        return b;
    }

    std::vector<forecast_case> forecast_cases()
    {
        const std::vector<double> walk =
            integrated(arma_series({0.5}, {}, 0.2, 1.0, 40, 2020), 50.0);
        return {
            {"arma11_with_mean", model(1, 1, true), {0.6, 0.3, 5.0},
             arma_series({0.6}, {0.3}, 5.0, 1.0, 40, 1919), 0, 1, 0, 6},
            {"ar1_mean_on_differences", model(1, 0, true), {0.5, 0.2}, walk, 1, 1, 0, 6},
            {"arma11_gaps_at_the_end", model(1, 1, true), {0.6, 0.3, 5.0},
             with_gaps(arma_series({0.6}, {0.3}, 5.0, 1.0, 40, 2121), {10, 38, 39}), 0, 1, 0,
             5},
            {"ar1_on_differences_gap_at_the_end", model(1, 0, true), {0.5, 0.2},
             with_gaps(walk, {40}), 1, 1, 0, 5},
            {"ar1_on_differences_two_gaps_at_the_end", model(1, 0, true), {0.5, 0.2},
             with_gaps(walk, {15, 39, 40}), 1, 1, 0, 4},
            // q > p: the trend's time index starts at M = 1 and runs on into the forecasts.
            {"ma1_with_drift", model(0, 1, true, true), {0.4, 2.0, 0.1},
             arma_series({}, {0.4}, 2.0, 1.0, 30, 2222), 0, 1, 0, 4},
            {"ma1_on_second_differences", model(0, 1, false), {-0.5},
             integrated(integrated(arma_series({}, {-0.5}, 0.0, 1.0, 30, 2323), 1.0), 20.0), 2,
             1, 0, 5},
            {"ar1_on_seasonal_differences", model(1, 0, false), {0.4},
             with_gaps(arma_series({0.3}, {}, 10.0, 1.0, 36, 2424), {35}), 0, 4, 1, 6},
            {"ar1_on_first_and_seasonal_differences", model(1, 0, false), {-0.3},
             arma_series({0.8}, {}, 10.0, 1.0, 36, 2525), 1, 4, 1, 6},
        };
    }

    class exact_forecast_values : public ::testing::TestWithParam<forecast_case>
    {
    };

    TEST_P(exact_forecast_values, match_dense_gaussian_conditioning)
    {
        const forecast_case& c = GetParam();
        const int64_t nb = static_cast<int64_t>(c.b.size());
        const likelihood_test::dense_forecast want = likelihood_test::dense_integrated_forecast(
            dense_model_of(c.m, c.params), c.b.data(), nb, c.d, c.S, c.D, c.H);
        const exact_forecast_block got = exact_forecast(c.m, c.params.data(), sigma, c.b.data(),
                                                        nb, c.d, c.S, c.D, c.H);
        ASSERT_EQ(static_cast<int64_t>(got.mean.size()), c.H);
        ASSERT_EQ(static_cast<int64_t>(got.variance.size()), c.H);
        for (int64_t h = 0; h < c.H; ++h)
        {
            const double variance = static_cast<double>(want.variance[h]) * sigma * sigma;
            const double mean = static_cast<double>(want.mean[h]);
            // A forecast near zero is measured on the scale of its error, as a user reads it.
            const double scale = std::fmax(std::fabs(mean), std::sqrt(variance));
            EXPECT_NEAR(got.mean[h], mean, tolerance * scale) << "h = " << h + 1;
            EXPECT_NEAR(got.variance[h], variance, tolerance * variance) << "h = " << h + 1;
            EXPECT_NEAR(got.spread[h], std::sqrt(variance), tolerance * std::sqrt(variance))
                << "h = " << h + 1;
        }
    }

    // A series in units near 1e300: the variance overflows, its square root must not.
    TEST(exact_forecast, keeps_the_spread_finite_where_the_variance_overflows)
    {
        const std::vector<double> b = {1e300, -2e300, 1.5e300, 5e299, -1e300};
        const double phi = 0.5, big_sigma = 1e300;
        const exact_forecast_block got = exact_forecast(model(1, 0, false), &phi, big_sigma,
                                                        b.data(), 5, 0, 0, 0, 2);
        // h = 1 from an observed AR(1): the error is the next shock alone, sd sigma.
        EXPECT_TRUE(std::isinf(got.variance[0]));
        EXPECT_DOUBLE_EQ(got.spread[0], big_sigma);
        EXPECT_DOUBLE_EQ(got.spread[1], big_sigma * std::sqrt(1.0 + phi * phi));
    }

    INSTANTIATE_TEST_SUITE_P(models, exact_forecast_values,
                             ::testing::ValuesIn(forecast_cases()),
                             [](const ::testing::TestParamInfo<forecast_case>& info) {
                                 return info.param.name;
                             });

    // Worked by hand: an AR(1) with phi = 0.5 on x = (1, 2), gap, forecast from x_1 = 2
    // two steps on: the mean phi^2 2 = 0.5 and phi^3 2 = 0.25, the variances 1 + phi^2 and
    // 1 + phi^2 + phi^4 (sigma = 1), whatever the reference says.
    TEST(exact_forecast, crosses_a_gap_at_the_end_by_hand)
    {
        const std::vector<double> b = {1.0, 2.0, gap};
        const double phi = 0.5;
        const exact_forecast_block got = exact_forecast(model(1, 0, false), &phi, 1.0,
                                                        b.data(), 3, 0, 1, 0, 2);
        ASSERT_EQ(got.mean.size(), 2u);
        // Binary fractions, reached through P_00 = 4/3 and a dozen roundings of about 1e-16.
        const double few_roundings = 2e-15;
        EXPECT_NEAR(got.mean[0], 0.5, few_roundings);
        EXPECT_NEAR(got.mean[1], 0.25, few_roundings);
        EXPECT_NEAR(got.variance[0], 1.25, few_roundings);
        EXPECT_NEAR(got.variance[1], 1.3125, few_roundings);
    }

    TEST(exact_forecast, is_nan_without_a_stationary_model_or_a_window_of_levels)
    {
        const std::vector<double> b = {1.0, 2.0, 1.5, 2.5};
        const double explosive = 1.2;
        const exact_forecast_block a =
            exact_forecast(model(1, 0, false), &explosive, 1.0, b.data(), 4, 0, 1, 0, 3);
        // Second differences need two adjacent levels, and no two are observed here.
        const std::vector<double> sparse = {1.0, gap, 2.0, gap, 3.0};
        const double phi = 0.5;
        const exact_forecast_block none =
            exact_forecast(model(1, 0, false), &phi, 1.0, sparse.data(), 5, 2, 1, 0, 3);
        for (const exact_forecast_block* f : {&a, &none})
        {
            ASSERT_EQ(f->mean.size(), 3u);
            ASSERT_EQ(f->variance.size(), 3u);
            for (size_t h = 0; h < 3; ++h)
            {
                EXPECT_TRUE(std::isnan(f->mean[h])) << "h = " << h + 1;
                EXPECT_TRUE(std::isnan(f->variance[h])) << "h = " << h + 1;
            }
        }
    }
}
