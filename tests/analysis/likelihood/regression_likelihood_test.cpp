// Regression with ARMA errors: the likelihood with beta concentrated out and its estimate
// against generalised least squares on the dense long-double covariance, the constant and
// the drift as columns against the model's own mean and drift, the forecasts against dense
// conditioning, the fit against the fit with mean and drift, and the errors at the edge.
#include "dense_gaussian.h"
#include "gaussian_series.h"
#include "reference_model.h"
#include "regression_design.h"

#include "analysis/analysis_error.h"
#include "analysis/likelihood/exact_likelihood.h"
#include "analysis/likelihood/ml_fit.h"
#include "analysis/likelihood/regression_fit.h"
#include "analysis/likelihood/regression_forecast.h"
#include "analysis/likelihood/regression_likelihood.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace armafit::analysis;
using likelihood_test::arma_series;
using likelihood_test::dense_model_of;
using likelihood_test::design;
using likelihood_test::gap;
using likelihood_test::index_column;
using likelihood_test::model;
using likelihood_test::response;
using likelihood_test::wave_column;

namespace
{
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
            const regressors x =
                design({ones(24), index_column(24, 0), likelihood_test::normals(24, 5)},
                       {"const", "t", "noise"});
            out.push_back({"arma11_three_with_gaps", model(1, 1, false), {0.5, 0.4},
                           response(arma_series({0.5}, {0.4}, 0.0, 1.0, 24, 12), x,
                                    {1.0, 0.2, 0.7}, {0, 9, 10, 23}),
                           x, 0, 1, 0});
        }
        {
            const regressors x = design({index_column(25, 0), wave_column(25)}, {"t", "wave"});
            out.push_back({"ma1_d1", model(0, 1, false), {-0.4},
                           response(likelihood_test::integrated(
                                        arma_series({}, {-0.4}, 0.0, 1.0, 24, 13), 50.0),
                                    x, {0.5, 2.0}, {}),
                           x, 1, 1, 0});
        }
        {
            const regressors x = design({wave_column(28)}, {"wave"});
            out.push_back({"arma11_d1_gaps", model(1, 1, false), {0.3, 0.5},
                           response(likelihood_test::integrated(
                                        arma_series({0.3}, {0.5}, 0.0, 1.0, 27, 14), -4.0),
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
            const regressors x = design({wave_column(30), index_column(30, 0)}, {"wave", "t"});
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
            out.push_back(
                likelihood_test::differenced(&c.x.values[j * c.x.rows], c.x.rows, c.d, c.S, c.D));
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
        const likelihood_test::dense_regression want =
            likelihood_test::dense_gls(dense_model_of(c.m, c.params), w.data(),
                                       static_cast<int64_t>(w.size()), dense_columns(c));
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

    struct trend_case
    {
        std::string name;
        model_spec m;               // the ARMA part alone
        std::vector<double> params; // ar then ma
        std::vector<double> y;      // NaN at gaps
        bool drift;                 // a drift column beside the constant
    };

    void PrintTo(const trend_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    std::vector<double> with_gaps(std::vector<double> y, const std::vector<int64_t>& at)
    {
        for (int64_t t : at)
            y[t] = gap;
        return y;
    }

    std::vector<double> plus_line(std::vector<double> y, double slope, int64_t from)
    {
        for (size_t t = 0; t < y.size(); ++t)
            y[t] += slope * static_cast<double>(static_cast<int64_t>(t) + from);
        return y;
    }

    class constant_and_drift_columns : public ::testing::TestWithParam<trend_case>
    {
    };

    // A column of ones and one of the time index t = s + max(q - p, 0) are the model's mean
    // and drift: at beta the likelihood with the terms is the concentrated one, and moving
    // either term away from beta lowers it.
    TEST_P(constant_and_drift_columns, match_the_mean_and_drift_at_beta)
    {
        const trend_case& c = GetParam();
        const int64_t n = static_cast<int64_t>(c.y.size());
        const int64_t M = c.m.q > c.m.p ? c.m.q - c.m.p : 0;
        std::vector<std::vector<double>> columns{ones(n)};
        std::vector<std::string> names{"const"};
        if (c.drift)
        {
            columns.push_back(index_column(n, M));
            names.push_back("t");
        }
        const regression_design x =
            regression_design_of(c.y.data(), n, design(columns, names), 0, 1, 0);
        const regression_evaluation got = regression_likelihood(c.m, c.params.data(), x);
        const model_spec with_terms = model(c.m.p, c.m.q, true, c.drift);
        std::vector<double> params = c.params;
        params.insert(params.end(), got.beta.begin(), got.beta.end());
        const exact_evaluation want = exact_likelihood(with_terms, params.data(), c.y.data(), n);
        // Both run the same filter in double; the terms enter before it in one and by the
        // least-squares step after it in the other, a few roundings apart, under the
        // tolerance of the dense comparison.
        EXPECT_NEAR(got.value, want.value, value_tolerance * std::fabs(want.value));
        EXPECT_NEAR(got.sigma, want.sigma, value_tolerance * want.sigma);
        EXPECT_EQ(got.observed, want.observed);
        for (size_t j = 0; j < got.beta.size(); ++j)
            for (double side : {-0.1, 0.1})
            {
                // A tenth of a standard error raises -log L by about N/2 (0.1)^2 / N, far
                // above the roundings.
                std::vector<double> moved = params;
                moved[c.params.size() + j] += side * got.beta_se[j];
                EXPECT_GT(exact_likelihood(with_terms, moved.data(), c.y.data(), n).value,
                          want.value + 1e-3)
                    << names[j] << " moved by " << side << " se";
            }
    }

    INSTANTIATE_TEST_SUITE_P(
        models, constant_and_drift_columns,
        ::testing::Values(
            trend_case{"arma11_mean", model(1, 1, false), {0.6, 0.3},
                       arma_series({0.6}, {0.3}, 5.0, 1.0, 30, 21), false},
            trend_case{"ar2_mean_and_drift_gaps", model(2, 0, false), {0.9, -0.3},
                       with_gaps(plus_line(arma_series({0.9, -0.3}, {}, -2.0, 1.0, 28, 22), 0.3, 0),
                                 {2, 11, 12, 27}),
                       true},
            // q > p: the drift's time index starts at 2, so a wrong offset moves the mean.
            trend_case{"ma2_mean_and_drift", model(0, 2, false), {0.5, 0.3},
                       plus_line(arma_series({}, {0.5, 0.3}, 1.0, 1.0, 26, 23), -0.15, 2), true}),
        [](const ::testing::TestParamInfo<trend_case>& info) { return info.param.name; });

    struct forecast_case
    {
        std::string name;
        model_spec m;
        std::vector<double> params;
        std::vector<std::vector<double>> columns; // nb + H values each
        std::vector<std::string> names;
        std::vector<double> beta_made;            // the response's own beta
        std::vector<double> eta;                  // nb levels of the errors
        std::vector<int64_t> gaps;
        int32_t d, S, D;
        int64_t H;
    };

    void PrintTo(const forecast_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    // Rows [from, from + count) of the columns.
    regressors rows_of(const forecast_case& c, int64_t from, int64_t count)
    {
        std::vector<std::vector<double>> part;
        for (const std::vector<double>& col : c.columns)
            part.emplace_back(col.begin() + from, col.begin() + from + count);
        return design(part, c.names);
    }

    std::vector<forecast_case> forecast_cases()
    {
        return {
            {"ar1_constant_wave",
             model(1, 0, false),
             {0.7},
             {ones(26), wave_column(26)},
             {"const", "wave"},
             {2.0, 1.0},
             arma_series({0.7}, {}, 0.0, 1.0, 20, 31),
             {},
             0,
             1,
             0,
             6},
            {"arma11_gap_at_end",
             model(1, 1, false),
             {0.5, 0.3},
             {ones(29), likelihood_test::normals(29, 7), index_column(29, 0)},
             {"const", "noise", "t"},
             {-1.0, 0.5, 0.05},
             arma_series({0.5}, {0.3}, 0.0, 1.0, 25, 32),
             {3, 24},
             0,
             1,
             0,
             4},
            {"ma1_d1",
             model(0, 1, false),
             {0.4},
             {index_column(30, 0), wave_column(30)},
             {"t", "wave"},
             {0.2, -0.7},
             likelihood_test::integrated(arma_series({}, {0.4}, 0.0, 1.0, 24, 33), 10.0),
             {8},
             1,
             1,
             0,
             5},
        };
    }

    class regression_forecast_values : public ::testing::TestWithParam<forecast_case>
    {
    };

    // The forecast of y given the future rows, with beta and sigma those of the fit at the
    // parameters, against beta' x_(n+h) plus the dense forecast of eta = y - X beta.
    TEST_P(regression_forecast_values, match_the_dense_conditional_mean_and_variance)
    {
        const forecast_case& c = GetParam();
        const int64_t nb = static_cast<int64_t>(c.eta.size());
        const regressors past = rows_of(c, 0, nb), future = rows_of(c, nb, c.H);
        const std::vector<double> y = response(c.eta, past, c.beta_made, c.gaps);
        const regression_evaluation e = regression_likelihood(
            c.m, c.params.data(), regression_design_of(y.data(), nb, past, c.d, c.S, c.D));
        const exact_forecast_block got = regression_forecast(
            c.m, c.params.data(), e.sigma, e.beta, y.data(), nb, past, future, c.d, c.S, c.D);
        // eta in long double, rounded once.
        std::vector<double> eta(static_cast<size_t>(nb));
        for (int64_t t = 0; t < nb; ++t)
        {
            long double v = y[t];
            for (size_t j = 0; j < c.columns.size(); ++j)
                v -= static_cast<long double>(e.beta[j]) * c.columns[j][t];
            eta[t] = static_cast<double>(v);
        }
        const likelihood_test::dense_forecast want = likelihood_test::dense_integrated_forecast(
            dense_model_of(c.m, c.params), eta.data(), nb, c.d, c.S, c.D, c.H);
        ASSERT_EQ(got.mean.size(), static_cast<size_t>(c.H));
        // As in the test of exact_forecast: the roundings of the filter and the integration
        // amplified by V's condition (under 1e2 here), ten times over.
        const double tolerance = 1e-10;
        const long double unit = static_cast<long double>(e.sigma) * e.sigma;
        for (int64_t h = 0; h < c.H; ++h)
        {
            long double mean = want.mean[h];
            for (size_t j = 0; j < c.columns.size(); ++j)
                mean += static_cast<long double>(e.beta[j]) * c.columns[j][nb + h];
            const double variance = static_cast<double>(unit * want.variance[h]);
            const double scale = std::fabs(static_cast<double>(mean)) + std::sqrt(variance);
            EXPECT_NEAR(got.mean[h], static_cast<double>(mean), tolerance * scale)
                << "h = " << h + 1;
            EXPECT_NEAR(got.variance[h], variance, tolerance * variance) << "h = " << h + 1;
            EXPECT_NEAR(got.spread[h], std::sqrt(variance), tolerance * std::sqrt(variance))
                << "h = " << h + 1;
        }
    }

    INSTANTIATE_TEST_SUITE_P(models, regression_forecast_values,
                             ::testing::ValuesIn(forecast_cases()),
                             [](const ::testing::TestParamInfo<forecast_case>& info) {
                                 return info.param.name;
                             });

    // With a constant and a drift column the fit is the fit with mean and drift: the two
    // search the same likelihood, one with beta concentrated out.
    TEST(regression_fit, reaches_the_maximum_of_the_fit_with_mean_and_drift)
    {
        const std::vector<double> y = with_gaps(
            plus_line(arma_series({0.6}, {0.3}, 4.0, 1.0, 80, 41), 0.05, 0), {10, 40, 41});
        const int64_t n = static_cast<int64_t>(y.size());
        const model_spec terms = model(1, 1, true, true), arma = model(1, 1, false);
        const std::vector<double> start = observed_default_start(terms, y.data(), n);
        const fit_result want = fit_exact(terms, y.data(), n, start);
        const regression_design x = regression_design_of(
            y.data(), n, design({ones(n), index_column(n, 0)}, {"const", "t"}), 0, 1, 0);
        const std::vector<double> arma_start(start.begin(), start.begin() + 2);
        const regression_fit got = fit_regression(arma, x, arma_start);
        // Each search stops within about 1.5e-7 of its optimum in -log L (the search radius
        // measured on real series); 1e-5 is sixty times that.
        EXPECT_NEAR(got.arma.value, want.value, 1e-5);
        EXPECT_LE(got.arma.value, regression_likelihood(arma, arma_start.data(), x).value);
        EXPECT_EQ(got.arma.method, estimation_method::ml);
        EXPECT_EQ(got.arma.observed, n - 3);
        ASSERT_EQ(got.arma.params.size(), 2u);
        // A value within 1e-5 of the optimum puts each estimate within sqrt(2e-5) of its
        // standard error's units: under 0.01 of them.
        const regression_evaluation at = regression_likelihood(arma, got.arma.params.data(), x);
        EXPECT_EQ(got.beta, at.beta);
        EXPECT_EQ(got.beta_se, at.beta_se);
        for (size_t j = 0; j < 2; ++j)
            EXPECT_NEAR(got.beta[j], want.params[2 + j], 0.01 * got.beta_se[j]) << j;
    }

    struct error_case
    {
        std::string name;
        std::function<void()> run;
        std::string message; // a part of what the error says
    };

    void PrintTo(const error_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    std::vector<error_case> error_cases()
    {
        const int64_t n = 20;
        const std::vector<double> y = arma_series({0.5}, {}, 1.0, 1.0, n, 51);
        const std::vector<double> a = wave_column(n), b = likelihood_test::normals(n, 8);
        std::vector<double> sum(static_cast<size_t>(n));
        for (int64_t t = 0; t < n; ++t)
            sum[t] = a[t] + 2.0 * b[t];
        std::vector<double> with_nan = b, with_inf = b;
        with_nan[6] = gap;
        with_inf[13] = HUGE_VAL;
        const auto design_of = [y, n](regressors x, int32_t d) {
            return [y, n, x, d]() { regression_design_of(y.data(), n, x, d, 1, 0); };
        };
        regressors short_rows = design({a, b}, {"wave", "noise"});
        short_rows.rows = n - 1;
        short_rows.values.resize(static_cast<size_t>(2 * (n - 1)));
        regressors one_name_short = design({a, b}, {"wave", "noise"});
        one_name_short.names.pop_back();
        const regressors x = design({ones(n), a}, {"const", "wave"});
        const double phi = 0.5;
        const auto forecast_with = [y, n, x, phi](regressors future) {
            return [y, n, x, phi, future]() {
                regression_forecast(model(1, 0, false), &phi, 1.0, {1.0, 1.0}, y.data(), n, x,
                                    future, 0, 1, 0);
            };
        };
        regressors future = design({ones(3), {0.1, gap, 0.3}}, {"const", "wave"});
        return {
            {"combination_of_earlier_columns",
             design_of(design({a, b, sum}, {"wave", "noise", "sum"}), 0),
             "regressor 'sum' (column 3) is, after differencing, a linear combination"},
            {"repeated_column", design_of(design({a, a}, {"wave", "again"}), 0),
             "regressor 'again' (column 2)"},
            {"constant_after_differencing", design_of(design({a, ones(n)}, {"wave", "const"}), 1),
             "regressor 'const' (column 2)"},
            {"nan_where_observed", design_of(design({a, with_nan}, {"wave", "noise"}), 0),
             "regressor 'noise' (column 2): row 7 is not a finite number"},
            {"infinity_where_observed", design_of(design({with_inf}, {"noise"}), 0),
             "regressor 'noise' (column 1): row 14 is not a finite number"},
            {"fewer_rows", design_of(short_rows, 0), "regressors have 19 rows; the series has 20"},
            {"names_missing",
             design_of(one_name_short, 0),
             "40 values and 1 names for 20 rows and 2 columns"},
            {"more_regressors_than_values",
             [] {
                 const std::vector<double> s = {1.0, gap, 3.0, 2.0};
                 regression_design_of(
                     s.data(), 4,
                     design({{1.0, 2.0, 3.0, 4.0}, {1.0, 0.0, 1.0, 0.0}, {0.0, 5.0, 2.0, 1.0}},
                            {"a", "b", "c"}),
                     0, 1, 0);
             },
             "3 observed values after differencing cannot estimate 3 regressors"},
            {"mean_in_the_model",
             [y, n, x] {
                 const std::vector<double> params = {0.5, 1.0};
                 regression_likelihood(model(1, 0, true), params.data(),
                                       regression_design_of(y.data(), n, x, 0, 1, 0));
             },
             "takes its mean and trends as regressors"},
            {"future_gap", forecast_with(future),
             "future regressor 'wave' (column 2): row 2 is not a finite number"},
            {"future_columns", forecast_with(design({ones(3)}, {"const"})), "future regressors"},
        };
    }

    class regression_errors : public ::testing::TestWithParam<error_case>
    {
    };

    TEST_P(regression_errors, name_what_is_wrong)
    {
        const error_case& c = GetParam();
        try
        {
            c.run();
            ADD_FAILURE() << "no error";
        }
        catch (const analysis_error& e)
        {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(c.message));
        }
    }

    INSTANTIATE_TEST_SUITE_P(cases, regression_errors, ::testing::ValuesIn(error_cases()),
                             [](const ::testing::TestParamInfo<error_case>& info) {
                                 return info.param.name;
                             });

    // A regressor is not read where the series has a gap, so anything may stand there.
    TEST(regression_design, takes_a_nan_regressor_at_a_gap_of_the_series)
    {
        std::vector<double> y = arma_series({0.5}, {}, 1.0, 1.0, 20, 52), a = wave_column(20);
        y[4] = gap;
        a[4] = gap;
        const regression_design x =
            regression_design_of(y.data(), 20, design({ones(20), a}, {"const", "wave"}), 0, 1, 0);
        const double phi = 0.5;
        const regression_evaluation e = regression_likelihood(model(1, 0, false), &phi, x);
        EXPECT_EQ(e.observed, 19);
        EXPECT_TRUE(std::isfinite(e.value));
        EXPECT_TRUE(std::isfinite(e.beta[1]));
    }

    // Without regressors the concentrated likelihood is the ARMA's own: the same filter,
    // its sum of v_t^2 / F_t taken as (v_t / sqrt(F_t))^2, a rounding apart in each term.
    TEST(regression_likelihood, without_regressors_is_the_exact_likelihood)
    {
        std::vector<double> y = arma_series({0.4}, {0.5}, 0.0, 1.0, 30, 61);
        y[7] = gap;
        regressors none;
        none.rows = 30;
        const std::vector<double> params = {0.4, 0.5};
        const regression_evaluation got = regression_likelihood(
            model(1, 1, false), params.data(), regression_design_of(y.data(), 30, none, 0, 1, 0));
        const exact_evaluation want =
            exact_likelihood(model(1, 1, false), params.data(), y.data(), 30);
        EXPECT_NEAR(got.value, want.value, value_tolerance * std::fabs(want.value));
        EXPECT_NEAR(got.sigma, want.sigma, value_tolerance * want.sigma);
        EXPECT_EQ(got.observed, 29);
        EXPECT_TRUE(got.beta.empty());
    }
}
