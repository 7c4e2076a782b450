// The filter's exact likelihood and sigma against the dense long-double Gaussian likelihood,
// and the state's stationary covariance against the sum of its impulse responses.
#include "dense_gaussian.h"
#include "gaussian_series.h"
#include "reference_model.h"

#include "analysis/likelihood/arma_state_space.h"
#include "analysis/likelihood/exact_likelihood.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace armafit::analysis;
using likelihood_test::arma_series;
using likelihood_test::dense_model_of;
using likelihood_test::model;

namespace
{
    const double gap = std::numeric_limits<double>::quiet_NaN();

    // The filter runs in double: each step's roundings, a few units of 1.1e-16, act as
    // perturbations of the data of that size, so over at most 60 steps S and ln det V
    // stay near 1e-14 relative; 1e-12 leaves room for V's condition (about 1e4 for the MA
    // at theta = -0.98, far less elsewhere).
    const double short_tolerance = 1e-12;

    // n = 400: the roundings of 400 steps, and the switch to the steady state once P is
    // within 1e-13 of R R', which perturbs each later F_t and gain by at most 1e-13
    // relative; the invertible MA (|theta| <= 0.6) damps that by theta^2 a step, so S and
    // ln det V move by under 1e-13 / (1 - 0.36). 1e-11 is ten times what both can do.
    const double long_tolerance = 1e-11;

    struct likelihood_case
    {
        std::string name;
        model_spec m;
        std::vector<double> params; // slot order
        std::vector<double> w;
        double tolerance;
    };

    void PrintTo(const likelihood_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    std::vector<double> with_gaps(std::vector<double> w, const std::vector<int64_t>& at)
    {
        for (int64_t s : at)
            w[s] = gap;
        return w;
    }

    // w_s plus delta t + gamma t^2, t = s + offset.
    std::vector<double> with_trend(std::vector<double> w, double delta, double gamma,
                                   int64_t offset)
    {
        for (size_t s = 0; s < w.size(); ++s)
        {
            const double t = static_cast<double>(s) + static_cast<double>(offset);
            w[s] += delta * t + gamma * t * t;
        }
        return w;
    }

    std::vector<double> differenced_once(const std::vector<double>& y)
    {
        std::vector<double> w;
        for (size_t t = 1; t < y.size(); ++t)
            w.push_back(y[t] - y[t - 1]);
        return w;
    }

    std::vector<likelihood_case> likelihood_cases()
    {
        // The drift of y is the mean of its differences.
        const std::vector<double> y = likelihood_test::integrated(
            arma_series({}, {0.5}, 0.4, 1.0, 45, 505), 100.0);
        return {
            {"arma11_with_mean", model(1, 1, true), {0.6, 0.3, 5.0},
             arma_series({0.6}, {0.3}, 5.0, 1.0, 40, 101), short_tolerance},
            {"arma22", model(2, 2, false), {0.5, -0.3, 0.4, 0.2},
             arma_series({0.5, -0.3}, {0.4, 0.2}, 0.0, 1.0, 50, 202), short_tolerance},
            {"ma1_near_boundary", model(0, 1, false), {-0.98},
             arma_series({}, {-0.98}, 0.0, 1.0, 30, 303), short_tolerance},
            {"ar3_with_mean", model(3, 0, true), {0.5, -0.2, 0.1, -2.0},
             arma_series({0.5, -0.2, 0.1}, {}, -2.0, 1.0, 35, 404), short_tolerance},
            {"ma1_mean_on_differences", model(0, 1, true), {0.5, 0.4}, differenced_once(y),
             short_tolerance},
            {"arma11_gaps_at_both_ends", model(1, 1, true), {0.6, 0.3, 5.0},
             with_gaps(arma_series({0.6}, {0.3}, 5.0, 1.0, 40, 606), {0, 7, 8, 20, 38, 39}),
             short_tolerance},
            {"ar2_gaps", model(2, 0, false), {1.2, -0.5},
             with_gaps(arma_series({1.2, -0.5}, {}, 0.0, 1.0, 30, 707), {0, 1, 5, 12, 13, 14}),
             short_tolerance},
            {"white_noise_with_mean", model(0, 0, true), {3.0},
             arma_series({}, {}, 3.0, 0.7, 20, 808), short_tolerance},
            // q > p: the trend's time index starts at M = 2, so a wrong offset moves x.
            {"ma2_drift_quadratic", model(0, 2, true, true, true), {0.5, 0.3, 1.0, 0.2, -0.01},
             with_trend(arma_series({}, {0.5, 0.3}, 1.0, 1.0, 30, 909), 0.2, -0.01, 2),
             short_tolerance},
            {"arma12_long", model(1, 2, true), {0.4, 0.6, -0.2, 10.0},
             arma_series({0.4}, {0.6, -0.2}, 10.0, 1.0, 400, 1010), long_tolerance},
            // The gaps come after the steady state and must restart the covariance updates.
            {"ma1_long_late_gaps", model(0, 1, false), {0.6},
             with_gaps(arma_series({}, {0.6}, 0.0, 1.0, 400, 1111), {250, 251, 300}),
             long_tolerance},
            // r = 4, 5 and 6, each a filter of its own, and r = 7 and 8 past them, where r is
            // read at run time; gaps in each, and the AR(6) steady before its gaps.
            {"arma23_gaps", model(2, 3, true), {0.5, -0.3, 0.4, 0.2, 0.1, 1.5},
             with_gaps(arma_series({0.5, -0.3}, {0.4, 0.2, 0.1}, 1.5, 1.0, 45, 1212), {0, 20}),
             short_tolerance},
            {"ma4_gaps", model(0, 4, false), {0.5, -0.3, 0.2, 0.1},
             with_gaps(arma_series({}, {0.5, -0.3, 0.2, 0.1}, 0.0, 1.0, 45, 1313), {3, 17, 18}),
             short_tolerance},
            {"arma25", model(2, 5, false), {0.4, 0.2, -0.5, 0.3, 0.2, -0.1, 0.1},
             arma_series({0.4, 0.2}, {-0.5, 0.3, 0.2, -0.1, 0.1}, 0.0, 1.0, 50, 1414),
             short_tolerance},
            {"ar6_steady_then_gaps", model(6, 0, false), {0.3, -0.2, 0.1, 0.1, -0.1, 0.05},
             with_gaps(arma_series({0.3, -0.2, 0.1, 0.1, -0.1, 0.05}, {}, 0.0, 1.0, 50, 1515),
                       {30, 31, 40}),
             short_tolerance},
            {"arma16_gaps", model(1, 6, false), {0.5, 0.4, 0.3, 0.2, 0.1, 0.05, 0.02},
             with_gaps(arma_series({0.5}, {0.4, 0.3, 0.2, 0.1, 0.05, 0.02}, 0.0, 1.0, 50, 1616),
                       {5, 25, 26}),
             short_tolerance},
            {"ar8", model(8, 0, true), {0.2, 0.1, -0.1, 0.1, 0.05, -0.05, 0.1, 0.05, 3.0},
             arma_series({0.2, 0.1, -0.1, 0.1, 0.05, -0.05, 0.1, 0.05}, {}, 3.0, 1.0, 40, 1717),
             short_tolerance},
        };
    }

    class exact_likelihood_value : public ::testing::TestWithParam<likelihood_case>
    {
    };

    TEST_P(exact_likelihood_value, matches_the_dense_gaussian_likelihood)
    {
        const likelihood_case& c = GetParam();
        const int64_t n = static_cast<int64_t>(c.w.size());
        const likelihood_test::dense_likelihood want =
            likelihood_test::dense_neg_log_likelihood(dense_model_of(c.m, c.params), c.w.data(),
                                                      n);
        const exact_evaluation got = exact_likelihood(c.m, c.params.data(), c.w.data(), n);
        EXPECT_TRUE(got.stationary);
        EXPECT_EQ(got.observed, want.observed);
        const double value = static_cast<double>(want.value);
        const double sigma = static_cast<double>(want.sigma);
        EXPECT_NEAR(got.value, value, c.tolerance * std::fabs(value));
        EXPECT_NEAR(got.sigma, sigma, c.tolerance * sigma);
    }

    INSTANTIATE_TEST_SUITE_P(models, exact_likelihood_value,
                             ::testing::ValuesIn(likelihood_cases()),
                             [](const ::testing::TestParamInfo<likelihood_case>& info) {
                                 return info.param.name;
                             });

    struct covariance_case
    {
        std::string name;
        std::vector<double> phi, theta;
    };

    void PrintTo(const covariance_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    class stationary_state_covariance : public ::testing::TestWithParam<covariance_case>
    {
    };

    // r <= 4 unknowns by elimination, a few roundings each, and systems whose condition is
    // within 1e2 for these models: 1e-13 of P_00 bounds every entry's error tenfold.
    const double covariance_tolerance = 1e-13;

    TEST_P(stationary_state_covariance, is_the_sum_of_the_impulse_responses)
    {
        const covariance_case& c = GetParam();
        const int64_t p = static_cast<int64_t>(c.phi.size());
        const int64_t q = static_cast<int64_t>(c.theta.size());
        likelihood_test::dense_model d;
        d.phi.assign(c.phi.begin(), c.phi.end());
        d.theta.assign(c.theta.begin(), c.theta.end());
        const std::vector<long double> want = likelihood_test::state_covariance(d);
        const long double gamma0 = likelihood_test::autocovariances(d, 1)[0];

        const arma_state_space s = arma_state_space_of(c.phi.data(), p, c.theta.data(), q);
        std::vector<double> P;
        ASSERT_TRUE(stationary_covariance(s, P));
        const int64_t r = p > q + 1 ? p : q + 1;
        ASSERT_EQ(s.r, r);
        ASSERT_EQ(static_cast<int64_t>(P.size()), r * r);
        // Two long-double routes to gamma(0) agree before either judges the filter's.
        ASSERT_NEAR(static_cast<double>(want[0]), static_cast<double>(gamma0),
                    1e-17 * static_cast<double>(gamma0));
        const double scale = static_cast<double>(want[0]);
        EXPECT_NEAR(P[0], static_cast<double>(gamma0), covariance_tolerance * scale);
        for (int64_t i = 0; i < r * r; ++i)
            EXPECT_NEAR(P[i], static_cast<double>(want[i]), covariance_tolerance * scale)
                << "entry " << i / r << ", " << i % r;
    }

    INSTANTIATE_TEST_SUITE_P(
        models, stationary_state_covariance,
        ::testing::Values(covariance_case{"ar1", {0.7}, {}},
                          covariance_case{"ar1_near_unit_root", {0.95}, {}},
                          covariance_case{"ma1_near_boundary", {}, {-0.98}},
                          covariance_case{"arma11", {0.6}, {0.3}},
                          covariance_case{"arma22", {0.5, -0.3}, {0.4, 0.2}},
                          covariance_case{"ar3", {0.5, -0.2, 0.1}, {}},
                          covariance_case{"arma13", {-0.4}, {0.5, 0.3, -0.2}},
                          covariance_case{"arma31", {1.2, -0.5, 0.1}, {0.4}}),
        [](const ::testing::TestParamInfo<covariance_case>& info) { return info.param.name; });

    // Each AR part has a root inside the unit circle or on it: for an AR(1) the one equation
    // (1 - phi^2) P_00 = 1 gives a P_00 <= 0 or none; for an AR(2) gamma(0) = (1 - phi_2) /
    // ((1 + phi_2) ((1 - phi_2)^2 - phi_1^2)) is negative at both points below.
    TEST(stationary_covariance, refuses_a_non_stationary_ar_part)
    {
        const std::vector<std::vector<double>> ar_parts = {
            {1.2}, {-1.2}, {1.0}, {0.5, 0.6}, {0.0, -1.5}};
        for (const std::vector<double>& phi : ar_parts)
        {
            const arma_state_space s = arma_state_space_of(
                phi.data(), static_cast<int64_t>(phi.size()), nullptr, 0);
            std::vector<double> P;
            EXPECT_FALSE(stationary_covariance(s, P)) << "phi_1 = " << phi[0];
        }
        const double phi = 1.2, theta = 0.5;
        std::vector<double> P;
        EXPECT_FALSE(stationary_covariance(arma_state_space_of(&phi, 1, &theta, 1), P));

        const double w[3] = {0.1, -0.4, 0.3};
        const std::vector<double> params = {1.2, 0.5};
        const exact_evaluation e = exact_likelihood(model(1, 1, false), params.data(), w, 3);
        EXPECT_FALSE(e.stationary);
        EXPECT_EQ(e.value, std::numeric_limits<double>::infinity());
        EXPECT_TRUE(std::isnan(e.sigma));
    }
}
