// The optimiser step: what the searches converge to, and the settings they run with, pinned
// by redoing each search here with dlib called directly on the same objective and start.

#include "armafit.h"
#include "fit_reference.h"
#include "series_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace armafit_test;

namespace
{
    const double not_a_number = std::numeric_limits<double>::quiet_NaN();

    double mean_of(const std::vector<double>& y)
    {
        double sum = 0.0;
        for (double v : y)
            sum += v;
        return sum / static_cast<double>(y.size());
    }

    std::vector<double> with_nan_at(std::vector<double> y, std::size_t i)
    {
        y[i] = not_a_number;
        return y;
    }
}

TEST(driver, single_free_mean_converges_to_the_sample_mean)
{
    const std::vector<std::vector<double>> series = {
        short_series(), simulate_arma11(200, 0.5, 0.2, 3.0, 1.0, 7),
        simulate_arma11(1000, 0.0, 0.0, -40.0, 5.0, 8)};
    for (const std::vector<double>& y : series)
    {
        double status = 0.0;
        const std::vector<double> params = call_min_wrapper({0, 0, 1, 0, 0}, y, {0.0}, &status);
        EXPECT_EQ(status, 1.0);
        // The objective rises with the sum of squares, so its minimum is the sample mean. The
        // search stops on a bracket narrower than 1e-8, and near the minimum the objective
        // changes by n d^2 / (2 sigma^2) for a step d, below one rounding of a value of a few
        // thousand once d < sigma * 1e-7: 1e-6 sigma covers both.
        const double sigma = params[1];
        EXPECT_NEAR(params[0], mean_of(y), 1e-6 * sigma) << "n = " << y.size();
    }
}

TEST(driver, recovers_a_simulated_arma11_with_mean)
{
    const double phi = 0.6, theta = 0.3, mu = 5.0, sigma = 1.0;
    const int n = 2000;
    const std::vector<double> y = simulate_arma11(n, phi, theta, mu, sigma, 20260101);
    double status = 0.0;
    const std::vector<double> params =
        call_min_wrapper({1, 1, 1, 0, 0}, y, {0.1, 0.1, mean_of(y)}, &status);
    EXPECT_EQ(status, 1.0);
    // Four asymptotic standard errors of the conditional likelihood estimates: for phi
    // sqrt((1-phi^2)(1+phi theta)^2 / ((phi+theta)^2 n)) = 0.023, for theta the same with
    // 1-theta^2, 0.028; for mu sigma (1+theta) / ((1-phi) sqrt n) = 0.073; for sigma
    // sigma / sqrt(2n) = 0.016. A fault in the recursion or the layout misses by far more.
    const double se_phi = std::sqrt((1 - phi * phi) * (1 + phi * theta) * (1 + phi * theta) /
                                    ((phi + theta) * (phi + theta) * n));
    const double se_theta = std::sqrt((1 - theta * theta) * (1 + phi * theta) *
                                      (1 + phi * theta) / ((phi + theta) * (phi + theta) * n));
    const double se_mu = sigma * (1 + theta) / ((1 - phi) * std::sqrt(double{n}));
    const double se_sigma = sigma / std::sqrt(2.0 * n);
    EXPECT_NEAR(params[0], phi, 4 * se_phi);
    EXPECT_NEAR(params[1], theta, 4 * se_theta);
    EXPECT_NEAR(params[2], mu, 4 * se_mu);
    EXPECT_NEAR(params[3], sigma, 4 * se_sigma);
}

struct search_case
{
    const char* name;
    model m;
    std::vector<double> series;
    std::vector<double> start;
    const char* ending; // a fragment of dlib's exception text, or "" for a normal return
    bool keeps_start;   // the search must leave the starting values
};

void PrintTo(const search_case& c, std::ostream* os)
{
    *os << c.name;
}

class pinned_search : public ::testing::TestWithParam<search_case>
{
};

// The library's settings are the ones written out in fit_by_hand: the same search from the
// same start on the same objective ends on the same bits, also when dlib gives up.
TEST_P(pinned_search, reports_what_dlib_called_directly_reports)
{
    const search_case& c = GetParam();
    ASSERT_EQ(c.start.size(), static_cast<std::size_t>(param_count(c.m)));
    const reference_fit expected = fit_by_hand(c.m, c.series, c.start);
    if (c.ending[0] == '\0')
    {
        EXPECT_FALSE(expected.threw) << expected.message;
    }
    else
    {
        EXPECT_NE(expected.message.find(c.ending), std::string::npos) << expected.message;
    }
    double status = 0.0;
    const std::vector<double> params = call_min_wrapper(c.m, c.series, c.start, &status);
    EXPECT_EQ(status, 1.0);
    EXPECT_EQ(bits(params), bits(expected.block));
    if (c.keeps_start)
    {
        EXPECT_EQ(bits(std::vector<double>(params.begin(), params.end() - 2)), bits(c.start));
    }
}

const char* const evaluation_limit = "called max_f_evals times";
const char* const no_reduction = "trust region step has failed to reduce Q";
const char* const cancellation = "much cancellation in a denominator";
const char* const budget_used = "max number of iterations of single variable optimization";

INSTANTIATE_TEST_SUITE_P(
    driver, pinned_search,
    ::testing::Values(
        search_case{"single_variable_mean", {0, 0, 1, 0, 0},
                    simulate_arma11(200, 0.5, 0.2, 3.0, 1.0, 7), {0.0}, "", false},
        // Drift alone on a random walk: the bracket grows from the initial radius.
        search_case{"single_variable_drift", {0, 0, 0, 1, 0}, random_walk(100, 0.3, 11), {0.0},
                    "", false},
        search_case{"single_variable_ar", {1, 0, 0, 0, 0},
                    simulate_arma11(200, 0.7, 0.0, 0.0, 1.0, 5), {0.0}, "", false},
        search_case{"bobyqa_mean_drift", {0, 0, 1, 1, 0}, random_walk(100, 0.3, 11), {0.0, 0.0},
                    "", false},
        search_case{"bobyqa_arma11_mean", {1, 1, 1, 0, 0},
                    simulate_arma11(300, 0.6, 0.3, 5.0, 1.0, 3), {0.1, 0.1, 4.0}, "", false},
        search_case{"bobyqa_evaluation_limit_all_terms", {1, 1, 1, 1, 1}, short_series(),
                    {0.5, 0.2, 1.0, 0.1, 0.01}, evaluation_limit, false},
        search_case{"bobyqa_evaluation_limit_arma22", {2, 2, 1, 1, 1}, random_walk(200, 0.1, 13),
                    {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, evaluation_limit, false},
        // Found by a random search over small models; the digits round-trip exactly.
        search_case{"bobyqa_fails_to_reduce_its_model",
                    {0, 1, 1, 1, 0},
                    {374.44079344442889, -1209.3271304323002, 97.81081345881104,
                     -500.50544281230202, 1100.8512917256401, -584.59456165845108,
                     360.47533934829272, -544.3093483850862, -96.504694495589931},
                    {1.1011419669828744, -0.5082081985465885, -0.34525784281884986},
                    no_reduction, false},
        search_case{"bobyqa_cancellation",
                    {1, 1, 1, 0, 1},
                    {-1108.0198452327395, 255.70503633550851, -670.170419369299,
                     -2285.0218266553616},
                    {0.17696910141717448, 0.55467652119212618, -0.41267875906868512,
                     0.28285092138288942},
                    cancellation, false},
        // Every value is NaN: dlib returns normally and the vector stays where it left it.
        search_case{"bobyqa_on_a_series_with_nan", {0, 0, 1, 1, 0},
                    with_nan_at(short_series(), 4), {0.0, 0.0}, "", false},
        search_case{"single_variable_budget_on_nan", {0, 0, 1, 0, 0},
                    with_nan_at(short_series(), 4), {0.5}, budget_used, true},
        // One observation: the objective is +infinity wherever the mean misses it.
        search_case{"single_variable_budget_on_flat_objective", {0, 0, 1, 0, 0}, {3.0}, {0.5},
                    budget_used, true}),
    [](const ::testing::TestParamInfo<search_case>& info) { return info.param.name; });

TEST(driver, failed_search_on_nan_series_still_reports_the_objective_there)
{
    const std::vector<double> y = with_nan_at(short_series(), 7);
    const struct
    {
        model m;
        std::vector<double> start;
    } cases[] = {{{0, 0, 1, 0, 0}, {0.5}}, {{1, 1, 1, 0, 0}, {0.1, 0.1, 0.5}}};
    for (const auto& c : cases)
    {
        double status = 0.0;
        const std::vector<double> params = call_min_wrapper(c.m, y, c.start, &status);
        const std::size_t k = c.start.size();
        EXPECT_EQ(status, 1.0);
        EXPECT_TRUE(std::isnan(params[k]));
        EXPECT_TRUE(std::isnan(params[k + 1]));
        const std::vector<double> reported(params.begin(), params.end() - 2);
        EXPECT_EQ(bits(params), bits(output_block_at(c.m, y, reported)));
    }
}
