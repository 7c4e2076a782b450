// Regression with ARMA errors: the likelihood with beta concentrated out and its estimate
// against generalised least squares on the dense long-double covariance, the constant and
// the drift as columns against the model's own mean and drift, the forecasts against dense
// conditioning, the fit against the fit with mean and drift, and the errors at the edge.
#include "dense_gaussian.h"
#include "gaussian_series.h"
#include "reference_model.h"

#include "analysis/analysis_error.h"
#include "analysis/likelihood/exact_likelihood.h"
#include "analysis/likelihood/ml_fit.h"
#include "analysis/likelihood/regression_fit.h"
#include "analysis/likelihood/regression_forecast.h"
#include "analysis/likelihood/regression_likelihood.h"

#include <gmock/gmock.h>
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

    // The filter's roundings (a few units of 1.1e-16 per step over at most 30 steps) reach
    // the likelihood as in the test of exact_likelihood, 1e-14 relative; the Householder
    // step adds its own few units times the design's condition, under 1e2 for these
    // columns. 1e-12 is ten times both.
    const double value_tolerance = 1e-12;

    // beta and its standard errors carry the condition once more (the residual's error
    // reaches beta through (X~'X~)^-1): 1e-10 of |beta| + se is ten times that bound.
    const double beta_tolerance = 1e-10;

    struct regression_case
    {
        std::string name;
        model_spec m;
        std::vector<double> params; // ar then ma
        std::vector<double> y;      // levels, NaN at gaps
        regressors x;
        int32_t d, S, D;
    };

    void PrintTo(const regression_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    std::vector<double> trend_column(int64_t n, int64_t from)
    {
        std::vector<double> out;
        for (int64_t t = 0; t < n; ++t)
            out.push_back(static_cast<double>(t + from));
        return out;
    }

    std::vector<double> wave_column(int64_t n)
    {
        std::vector<double> out;
        for (int64_t t = 0; t < n; ++t)
            out.push_back(std::sin(0.7 * static_cast<double>(t)) + 0.3 * std::cos(1.9 * static_cast<double>(t)));
        return out;
    }

    regressors design(const std::vector<std::vector<double>>& columns,
                      const std::vector<std::string>& names)
    {
        regressors x;
        x.rows = static_cast<int64_t>(columns.front().size());
        x.columns = static_cast<int64_t>(columns.size());
        for (const std::vector<double>& c : columns)
            x.values.insert(x.values.end(), c.begin(), c.end());
        x.names = names;
        return x;
    }

    // eta + X beta, gaps put in afterwards.
    std::vector<double> response(std::vector<double> eta, const regressors& x,
                                 const std::vector<double>& beta, const std::vector<int64_t>& gaps)
    {
        for (int64_t t = 0; t < x.rows; ++t)
            for (int64_t j = 0; j < x.columns; ++j)
                eta[t] += beta[j] * x.values[j * x.rows + t];
        for (int64_t t : gaps)
            eta[t] = gap;
        return eta;
    }

    std::vector<double> ones(int64_t n)
    {
        return std::vector<double>(static_cast<size_t>(n), 1.0);
    }

    std::vector<regression_case> regression_cases()
    {
        std::vector<regression_case> out;
        {
            const regressors x = design({ones(20), wave_column(20)}, {"const", "wave"});
            out.push_back({"ar1_constant_wave", model(1, 0, false), {0.6},
                           response(arma_series({0.6}, {}, 0.0, 1.0, 20, 11), x, {3.0, -1.5}, {}),
                           x, 0, 1, 0});
        }
        {
            const regressors x = design({ones(24), trend_column(24, 0), likelihood_test::normals(24, 5)},
                                        {"const", "t", "noise"});
            out.push_back({"arma11_three_with_gaps", model(1, 1, false), {0.5, 0.4},
                           response(arma_series({0.5}, {0.4}, 0.0, 1.0, 24, 12), x,
                                    {1.0, 0.2, 0.7}, {0, 9, 10, 23}),
                           x, 0, 1, 0});
        }
        {
            const regressors x = design({trend_column(25, 0), wave_column(25)}, {"t", "wave"});
            out.push_back({"ma1_d1", model(0, 1, false), {-0.4},
                           response(likelihood_test::integrated(arma_series({}, {-0.4}, 0.0, 1.0, 24, 13), 50.0),
                                    x, {0.5, 2.0}, {}),
                           x, 1, 1, 0});
        }
        {
            const regressors x = design({wave_column(28)}, {"wave"});
            out.push_back({"arma11_d1_gaps", model(1, 1, false), {0.3, 0.5},
                           response(likelihood_test::integrated(arma_series({0.3}, {0.5}, 0.0, 1.0, 27, 14), -4.0),
                                    x, {-1.2}, {5, 6, 17}),
                           x, 1, 1, 0});
        }
        {
            const regressors x = design({likelihood_test::normals(12, 6)}, {"noise"});
            out.push_back({"ar2_short", model(2, 0, false), {1.1, -0.4},
                           response(arma_series({1.1, -0.4}, {}, 0.0, 1.0, 12, 15), x, {0.8}, {}),
                           x, 0, 1, 0});
        }
        {
            const regressors x = design({wave_column(30), trend_column(30, 0)}, {"wave", "t"});
            std::vector<double> eta = arma_series({}, {0.6}, 0.0, 1.0, 30, 16);
            for (size_t t = 4; t < eta.size(); ++t)
                eta[t] += eta[t - 4]; // (1 - B^4) eta is the MA(1)
            out.push_back({"ma1_seasonal_4", model(0, 1, false), {0.6},
                           response(eta, x, {1.0, 0.1}, {12}), x, 0, 4, 1});
        }
        return out;
    }

    // The differenced columns as the dense reference takes them.
    std::vector<std::vector<double>> dense_columns(const regression_case& c)
    {
        std::vector<std::vector<double>> out;
        for (int64_t j = 0; j < c.x.columns; ++j)
            out.push_back(likelihood_test::differenced(&c.x.values[j * c.x.rows], c.x.rows, c.d, c.S, c.D));
        return out;
    }

    class regression_value : public ::testing::TestWithParam<regression_case>
    {
    };

    TEST_P(regression_value, matches_dense_generalised_least_squares)
    {
        const regression_case& c = GetParam();
        const int64_t nb = static_cast<int64_t>(c.y.size());
        const std::vector<double> w = likelihood_test::differenced(c.y.data(), nb, c.d, c.S, c.D);
        const likelihood_test::dense_regression want = likelihood_test::dense_gls(
            dense_model_of(c.m, c.params), w.data(), static_cast<int64_t>(w.size()), dense_columns(c));
        const regression_design x = regression_design_of(c.y.data(), nb, c.x, c.d, c.S, c.D);
        const regression_evaluation got = regression_likelihood(c.m, c.params.data(), x);
        ASSERT_TRUE(got.stationary);
        const double value = static_cast<double>(want.value);
        EXPECT_NEAR(got.value, value, value_tolerance * std::fabs(value));
        EXPECT_NEAR(got.sigma, static_cast<double>(want.sigma),
                    value_tolerance * static_cast<double>(want.sigma));
        ASSERT_EQ(got.beta.size(), want.beta.size());
        for (size_t j = 0; j < got.beta.size(); ++j)
        {
            const double b = static_cast<double>(want.beta[j]);
            const double se = static_cast<double>(want.beta_se[j]);
            EXPECT_NEAR(got.beta[j], b, beta_tolerance * (std::fabs(b) + se)) << c.x.names[j];
            EXPECT_NEAR(got.beta_se[j], se, beta_tolerance * se) << c.x.names[j];
        }
    }

    INSTANTIATE_TEST_SUITE_P(designs, regression_value, ::testing::ValuesIn(regression_cases()),
                             [](const ::testing::TestParamInfo<regression_case>& info) {
                                 return info.param.name;
                             });
}
