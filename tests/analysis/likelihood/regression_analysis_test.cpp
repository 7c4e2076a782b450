// analyse_series with regressors: a time-index regressor against the fit with drift, the
// routed fit and forecasts against the regression's own steps composed by hand and the
// likelihood at the estimate against dense generalised least squares, the exact scaling,
// and the refusals, each naming what is wrong.
#include "dense_gaussian.h"
#include "gaussian_series.h"
#include "reference_model.h"
#include "regression_design.h"

#include "analysis/analyse_series.h"
#include "analysis/analysis_error.h"
#include "analysis/model_label.h"
#include "analysis/forecast_fit.h"
#include "analysis/regression_analysis.h"
#include "analysis/accuracy/backtest.h"
#include "analysis/choice/kpss.h"
#include "analysis/likelihood/regression_fit.h"
#include "analysis/likelihood/regression_forecast.h"
#include "analysis/seasonal/reused_season_variance.h"
#include "analysis/seasonal/seasonal_adjustment.h"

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
using likelihood_test::design;
using likelihood_test::gap;
using likelihood_test::index_column;
using likelihood_test::model;
using likelihood_test::response;
using likelihood_test::rows_of;
using likelihood_test::wave_column;

namespace
{
    analysis_request exact_request(const model_spec& m, int32_t d, const regressors& xreg)
    {
        analysis_request r;
        r.model = m;
        r.diff = d;
        r.method = estimation_method::ml;
        r.xreg = xreg;
        return r;
    }

    std::vector<double> plus_line(std::vector<double> y, double slope)
    {
        for (size_t t = 0; t < y.size(); ++t)
            y[t] += slope * static_cast<double>(t);
        return y;
    }

    struct drift_case
    {
        std::string name;
        int32_t p, q, d;
        bool mean;              // with the regression: a mean column (d = 0 only)
        std::vector<double> y;
    };

    void PrintTo(const drift_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    class time_index_regressor : public ::testing::TestWithParam<drift_case>
    {
    };

    // A regressor 1 .. n is the drift: the regression reaches the exact likelihood of the
    // plain fit with drift (at d = 0 with its mean; at d = 1 the plain fit's mean of the
    // differences), and both criteria count the same parameters.
    TEST_P(time_index_regressor, reaches_the_likelihood_of_the_fit_with_drift)
    {
        const drift_case& c = GetParam();
        const int64_t n = static_cast<int64_t>(c.y.size());
        const analysis_result got = analyse_series(
            c.y, exact_request(model(c.p, c.q, c.mean), c.d,
                               design({index_column(n, 1)}, {"time"})));
        analysis_request plain;
        plain.model = model(c.p, c.q, true, c.d == 0);
        plain.diff = c.d;
        plain.method = estimation_method::ml;
        const analysis_result want = analyse_series(c.y, plain);
        // Each search stops within about 1.5e-7 of its optimum in -log L (the search
        // radius measured on real series); 1e-5 is sixty times that.
        EXPECT_NEAR(got.fit.neg_log_likelihood, want.fit.neg_log_likelihood, 1e-5);
        EXPECT_NEAR(got.fit.aic, want.fit.aic, 2e-5);
        EXPECT_NEAR(got.fit.aicc, want.fit.aicc, 2e-5);
        EXPECT_EQ(got.fit.observed, want.fit.observed);
        ASSERT_EQ(got.regression.size(), c.mean ? 2u : 1u);
        EXPECT_EQ(got.regression.back().name, "time");
        // The slope is the drift; a value within 1e-5 of the optimum puts it within 0.01
        // of its standard error.
        const double slope = want.fit.params[static_cast<size_t>(c.p + c.q + (c.d == 0))];
        EXPECT_NEAR(got.regression.back().value, slope, 0.01 * got.regression.back().se);
        EXPECT_FALSE(got.fit.model.mean || got.fit.model.drift);
        EXPECT_EQ(got.fit.params.size(), static_cast<size_t>(c.p + c.q));
    }

    INSTANTIATE_TEST_SUITE_P(
        models, time_index_regressor,
        ::testing::Values(
            drift_case{"ar1_mean_d0", 1, 0, 0, true,
                       plus_line(arma_series({0.5}, {}, 3.0, 1.0, 60, 41), 0.2)},
            drift_case{"ma1_d1", 0, 1, 1, false,
                       likelihood_test::integrated(arma_series({}, {0.4}, 0.3, 1.0, 59, 42),
                                                   10.0)}),
        [](const ::testing::TestParamInfo<drift_case>& info) { return info.param.name; });

    struct composed_case
    {
        std::string name;
        model_spec m;        // with mean or drift: the columns that survive d
        int32_t d;
        std::vector<std::vector<double>> constants; // those columns, n + H rows
        std::vector<std::string> constant_names;
        regressors xreg;     // n + H rows
        std::vector<double> y;
        int64_t H;
        int32_t S = 1, D = 0; // the seasonal difference
    };

    void PrintTo(const composed_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    std::vector<composed_case> composed_cases()
    {
        std::vector<composed_case> out;
        {
            const regressors x = design({wave_column(45), likelihood_test::normals(45, 8)},
                                        {"wave", "noise"});
            out.push_back({"ar1_mean_two_columns", model(1, 0, true), 0,
                           {std::vector<double>(45, 1.0)}, {"mean"}, x,
                           response(arma_series({0.6}, {}, 4.0, 1.0, 40, 51), x, {1.5, -0.8}, {}),
                           5});
        }
        {
            const regressors x = design({wave_column(44)}, {"wave"});
            out.push_back({"ma1_d1_drift_gaps", model(0, 1, false, true), 1,
                           {index_column(44, 1)}, {"drift"}, x,
                           response(likelihood_test::integrated(
                                        arma_series({}, {0.5}, 0.2, 1.0, 39, 52), 5.0),
                                    x, {2.0}, {7, 20, 21}),
                           4});
        }
        {
            // The mean is dropped at d = 1 and the drift at d = 2: no constant column.
            const regressors x = design({wave_column(43), likelihood_test::normals(43, 9)},
                                        {"wave", "noise"});
            std::vector<double> eta = arma_series({0.4}, {}, 0.0, 1.0, 38, 53);
            eta = likelihood_test::integrated(likelihood_test::integrated(eta, 1.0), 2.0);
            out.push_back({"ar1_d2_constants_dropped", model(1, 0, true, true), 2, {}, {}, x,
                           response(eta, x, {0.7, 1.1}, {}), 3});
        }
        {
            // One seasonal difference: the mean is differenced away, the drift survives as
            // the constant S.
            const regressors x = design({likelihood_test::normals(46, 10)}, {"noise"});
            std::vector<double> eta = arma_series({}, {0.5}, 0.0, 1.0, 42, 54);
            for (size_t t = 4; t < eta.size(); ++t)
                eta[t] += eta[t - 4];
            composed_case c{"ma1_seasonal_difference_drift", model(0, 1, true, true), 0,
                            {index_column(46, 1)}, {"drift"}, x,
                            response(plus_line(eta, 0.1), x, {-0.9}, {13}), 4};
            c.S = 4;
            c.D = 1;
            out.push_back(c);
        }
        return out;
    }

    class routed_regression : public ::testing::TestWithParam<composed_case>
    {
    };

    // Unscaled and from the default (zero) start, the analysis is regression_design_of,
    // fit_regression and regression_forecast in that order, bit for bit; its likelihood,
    // beta and their standard errors at the estimate are those of dense generalised least
    // squares, and the criteria count beta and sigma with the ARMA's coefficients.
    TEST_P(routed_regression, is_the_regression_steps_and_matches_dense_least_squares)
    {
        const composed_case& c = GetParam();
        const int64_t n = static_cast<int64_t>(c.y.size());
        analysis_request r = exact_request(c.m, c.d, rows_of(c.xreg, 0, n));
        r.scale = false;
        r.horizon = c.H;
        r.future = rows_of(c.xreg, n, c.H);
        r.keep_residuals = true;
        r.period = c.S > 1 ? c.S : 0;
        r.seasonal_diff = c.D;
        const analysis_result got = analyse_series(c.y, r);

        std::vector<std::vector<double>> columns = c.constants;
        std::vector<std::string> names = c.constant_names;
        for (int64_t j = 0; j < c.xreg.columns; ++j)
        {
            columns.emplace_back(c.xreg.values.begin() + j * c.xreg.rows,
                                 c.xreg.values.begin() + (j + 1) * c.xreg.rows);
            names.push_back(c.xreg.names[j]);
        }
        const regressors all = design(columns, names);
        const regressors past = rows_of(all, 0, n), future = rows_of(all, n, c.H);
        const model_spec arma = model(c.m.p, c.m.q, false);
        const regression_design x = regression_design_of(c.y.data(), n, past, c.d, c.S, c.D);
        const regression_fit f =
            fit_regression(arma, x, std::vector<double>(static_cast<size_t>(c.m.p + c.m.q), 0.0));
        const exact_forecast_block fc = regression_forecast(
            arma, f.arma.params.data(), f.arma.sigma, f.beta, c.y.data(), n, past, future, c.d,
            c.S, c.D);
        EXPECT_EQ(got.fit.params, f.arma.params);
        EXPECT_EQ(got.fit.sigma, f.arma.sigma);
        EXPECT_EQ(got.fit.neg_log_likelihood, f.arma.value);
        ASSERT_EQ(got.regression.size(), names.size());
        for (size_t j = 0; j < names.size(); ++j)
        {
            EXPECT_EQ(got.regression[j].name, names[j]);
            EXPECT_EQ(got.regression[j].value, f.beta[j]) << names[j];
            EXPECT_EQ(got.regression[j].se, f.beta_se[j]) << names[j];
        }
        EXPECT_EQ(got.forecast, fc.mean);
        ASSERT_EQ(got.intervals.size(), 2u);
        EXPECT_EQ(got.residuals.size(), static_cast<size_t>(x.n));
        EXPECT_EQ(got.fitted_n, x.n);

        // The dense reference at the estimate.
        std::vector<std::vector<double>> dense_columns;
        for (const std::vector<double>& col : columns)
            dense_columns.push_back(likelihood_test::differenced(col.data(), n, c.d, c.S, c.D));
        const std::vector<double> w = likelihood_test::differenced(c.y.data(), n, c.d, c.S, c.D);
        const likelihood_test::dense_regression want =
            likelihood_test::dense_gls(dense_model_of(arma, got.fit.params), w.data(),
                                       static_cast<int64_t>(w.size()), dense_columns);
        // As in the test of the likelihood against the same reference: the filter's and
        // the Householder step's roundings, ten times over.
        const double value = static_cast<double>(want.value);
        EXPECT_NEAR(got.fit.neg_log_likelihood, value, 1e-12 * std::fabs(value));
        for (size_t j = 0; j < names.size(); ++j)
        {
            const double b = static_cast<double>(want.beta[j]);
            const double se = static_cast<double>(want.beta_se[j]);
            EXPECT_NEAR(got.regression[j].value, b, 1e-10 * (std::fabs(b) + se)) << names[j];
            EXPECT_NEAR(got.regression[j].se, se, 1e-10 * se) << names[j];
        }
        const int64_t k = c.m.p + c.m.q + static_cast<int64_t>(names.size());
        EXPECT_EQ(got.fit.aic, 2.0 * got.fit.neg_log_likelihood + 2.0 * static_cast<double>(k + 1));
        EXPECT_EQ(got.fit.observed, f.arma.observed);
    }

    INSTANTIATE_TEST_SUITE_P(
        designs, routed_regression, ::testing::ValuesIn(composed_cases()),
        [](const ::testing::TestParamInfo<composed_case>& info) { return info.param.name; });

    // The values R 4.2.2 gives for the same 40 observations (written out with %.17g) by
    //   f <- forecast::Arima(y, order = c(1, 0, 1), xreg = cbind(wave, noise),
    //                        include.mean = TRUE, include.drift = TRUE, method = "ML")
    // with f$loglik, f$aic, f$aicc, f$bic, coef(f) and sqrt(diag(f$var.coef)): the drift as
    // the time index 1 .. n, the criteria counting every coefficient and sigma, and the
    // standard errors the inverse Hessian of the likelihood of all of them.
    TEST(regression_against_r, matches_arima_with_regressors_and_drift)
    {
        const regressors x = design({wave_column(40), likelihood_test::normals(45, 8)}, {"wave", "noise"});
        regressors xr = x;
        xr.values.erase(xr.values.begin() + 40 + 40, xr.values.end());
        xr.rows = 40;
        std::vector<double> y =
            response(arma_series({0.6}, {0.3}, 4.0, 1.0, 40, 51), xr, {1.5, -0.8}, {});
        y = plus_line(y, 0.05);
        const analysis_result got = analyse_series(y, exact_request(model(1, 1, true, true), 0, xr));
        // R prints ten digits, and each search stops within about 1.5e-7 of its optimum.
        EXPECT_NEAR(got.fit.neg_log_likelihood, 52.9988131, 1e-6);
        EXPECT_NEAR(got.fit.aic, 119.9976262, 2e-6);
        EXPECT_NEAR(got.fit.aicc, 123.4976262, 2e-6);
        EXPECT_NEAR(got.fit.bic, 131.8197824, 2e-6);
        const std::vector<std::string> names{"mean", "drift", "wave", "noise"};
        const double beta[] = {4.02809482, 0.06145667, 1.32078291, -0.84076370};
        const double beta_se[] = {0.51656181, 0.02183062, 0.28866279, 0.17266809};
        ASSERT_EQ(got.regression.size(), 4u);
        for (size_t j = 0; j < 4; ++j)
        {
            EXPECT_EQ(got.regression[j].name, names[j]);
            // Within 1.5e-7 of the optimum in -log L: well within 0.001 of a standard error.
            EXPECT_NEAR(got.regression[j].value, beta[j], 1e-3 * beta_se[j]) << names[j];
            // Ours is fit_regression's sigma sqrt(diag (X~'X~)^-1), beta's curvature with the
            // ARMA held; R inverts the Hessian of every coefficient, whose cross terms with
            // the ARMA are not zero on a finite sample (1.7% apart at most here): 2%.
            EXPECT_NEAR(got.regression[j].se, beta_se[j], 2e-2 * beta_se[j]) << names[j];
        }
        const double arma[] = {0.27271432, 0.32996589};
        const double arma_se[] = {0.23347753, 0.20517833};
        ASSERT_TRUE(got.se.available);
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_NEAR(got.fit.params[i], arma[i], 1e-3 * arma_se[i]) << i;
            // R's optim Hessian takes steps of 1e-3 (a relative error of that order in each
            // curvature), ours of 1e-4: 2e-3 of the error covers both; holding beta fixed
            // instead of concentrating it out would be 1.6% low here.
            EXPECT_NEAR(got.se.values[i], arma_se[i], 2e-3 * arma_se[i]) << i;
        }
    }

    // y * 2^20 is fitted as the same scaled series: the ARMA part is the same bits and
    // every coefficient, standard error, sigma and forecast is 2^20 times the other's.
    TEST(regression_scaling, is_exact)
    {
        const regressors x = design({wave_column(50)}, {"wave"});
        const std::vector<double> y =
            response(arma_series({0.5}, {0.3}, 2.0, 1.0, 46, 61), x, {1.25}, {11});
        std::vector<double> big;
        for (double v : y)
            big.push_back(std::ldexp(v, 20));
        analysis_request r = exact_request(model(1, 1, true), 0, rows_of(x, 0, 46));
        r.method = estimation_method::css_ml;
        r.horizon = 4;
        r.future = rows_of(x, 46, 4);
        const analysis_result small_fit = analyse_series(y, r);
        const analysis_result big_fit = analyse_series(big, r);
        EXPECT_EQ(big_fit.scale_exponent, small_fit.scale_exponent + 20);
        EXPECT_EQ(big_fit.fit.params, small_fit.fit.params);
        EXPECT_EQ(big_fit.fit.sigma, std::ldexp(small_fit.fit.sigma, 20));
        ASSERT_EQ(big_fit.regression.size(), 2u);
        for (size_t j = 0; j < 2; ++j)
        {
            EXPECT_EQ(big_fit.regression[j].value, std::ldexp(small_fit.regression[j].value, 20));
            EXPECT_EQ(big_fit.regression[j].se, std::ldexp(small_fit.regression[j].se, 20));
        }
        for (size_t h = 0; h < 4; ++h)
            EXPECT_EQ(big_fit.forecast[h], std::ldexp(small_fit.forecast[h], 20)) << h;
        // The likelihood of the scaled-down series is the same; the shift is N 20 ln 2.
        EXPECT_NEAR(big_fit.fit.neg_log_likelihood - small_fit.fit.neg_log_likelihood,
                    static_cast<double>(small_fit.fit.observed) * 20.0 * std::log(2.0),
                    1e-9 * std::fabs(big_fit.fit.neg_log_likelihood));
    }

    // With log the regression is of log y, and its forecasts are exp of those (medians).
    TEST(regression_log, fits_log_y_and_forecasts_its_exp)
    {
        const regressors x = design({wave_column(44)}, {"wave"});
        std::vector<double> y = response(arma_series({0.5}, {}, 0.0, 0.1, 40, 63), x, {0.3}, {});
        std::vector<double> logged;
        for (double& v : y)
        {
            v = std::exp(v + 2.0);
            logged.push_back(std::log(v));
        }
        analysis_request r = exact_request(model(1, 0, true), 0, rows_of(x, 0, 40));
        r.horizon = 4;
        r.future = rows_of(x, 40, 4);
        const analysis_result want = analyse_series(logged, r);
        r.log = true;
        const analysis_result got = analyse_series(y, r);
        // std::log and the library's correctly rounded logarithm differ by at most an ulp
        // of log y (about 2e-16 relative here); the fit and exp carry that to the
        // forecasts with a gain well under 1e3, so 1e-12 relative leaves a wide margin.
        ASSERT_EQ(got.forecast.size(), 4u);
        for (size_t h = 0; h < 4; ++h)
            EXPECT_NEAR(got.forecast[h], std::exp(want.forecast[h]), 1e-12 * got.forecast[h]) << h;
    }

    // A finished regression forecasts again from its coefficients, without a fit: the
    // forecasts and bands of the analysis asked for them, bit for bit, through the log, a
    // seasonal difference, the drift, xreg and Fourier columns; the forecasts without
    // regressors are refused for it.
    TEST(regression_forecast_again, is_the_analysis_with_the_horizon)
    {
        const int64_t n = 52, H = 6;
        const regressors x = design({likelihood_test::normals(n + H, 12)}, {"noise"});
        std::vector<double> y = arma_series({}, {0.4}, 0.0, 0.05, n, 96);
        for (int64_t t = 0; t < n; ++t)
            y[t] = std::exp(3.0 + 0.01 * t + 0.1 * x.values[t] + y[t] + (t % 4 == 1 ? 0.2 : 0.0));
        analysis_request r = exact_request(model(0, 1, true, true), 0, rows_of(x, 0, n));
        r.log = true;
        r.period = 4;
        r.seasonal_diff = 1;
        r.fourier = {{6.5, 1}};
        const analysis_result fitted = analyse_series(y, r);
        ASSERT_EQ(fitted.regression.front().name, "drift");
        r.horizon = H;
        r.future = rows_of(x, n, H);
        const analysis_result want = analyse_series(y, r);
        const forecast_block got =
            forecast_regression(fitted, y.data(), r.xreg, r.fourier, r.future, H, r.levels);
        EXPECT_EQ(got.forecast, want.forecast);
        ASSERT_EQ(got.intervals.size(), want.intervals.size());
        for (size_t i = 0; i < got.intervals.size(); ++i)
        {
            EXPECT_EQ(got.intervals[i].lower, want.intervals[i].lower);
            EXPECT_EQ(got.intervals[i].upper, want.intervals[i].upper);
        }
        EXPECT_THAT([&] { forecast_regression(fitted, y.data(), r.xreg, r.fourier,
                                              rows_of(x, n, H - 1), H, r.levels); },
                    ::testing::ThrowsMessage<analysis_error>(::testing::HasSubstr(
                        "future regressors have 5 rows; the forecast horizon is 6")));
        EXPECT_THAT([&] { forecast_regression(fitted, y.data(), r.xreg, {}, r.future, H, r.levels); },
                    ::testing::ThrowsMessage<analysis_error>(::testing::HasSubstr(
                        "the regressors are not those of the fit: 4 coefficients for 1")));
        EXPECT_THAT([&] { forecast_analysis(fitted, y.data(), H, r.levels); },
                    ::testing::ThrowsMessage<analysis_error>(::testing::HasSubstr(
                        "a regression's forecasts need its future regressors")));
    }

    // Regressors beside an STL or MSTL adjustment: the regression is that of y less its
    // seasons, and the forecasts add each season's last cycle back, with every bound's
    // distance d from its forecast widened to sqrt(d^2 + z^2 v), v what reusing the seasons
    // adds to the variance at that step.
    struct deseasoned_case
    {
        std::string name;
        std::vector<int32_t> periods; // one: STL; several: MSTL
        int64_t n;
    };

    void PrintTo(const deseasoned_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    class deseasoned_regression : public ::testing::TestWithParam<deseasoned_case>
    {
    };

    TEST_P(deseasoned_regression, fits_y_less_its_seasons_and_adds_them_back)
    {
        const int64_t n = GetParam().n, H = 7;
        const regressors x = design({likelihood_test::normals(n + H, 21)}, {"price"});
        std::vector<double> y = response(arma_series({0.5}, {}, 10.0, 0.3, n, 58), x, {0.8}, {});
        for (int64_t t = 0; t < n; ++t)
            for (int32_t S : GetParam().periods)
                y[t] += 2.0 * std::sin(6.283185307179586 * static_cast<double>(t % S) / S);
        analysis_request r = exact_request(model(1, 0, true), 0, rows_of(x, 0, n));
        r.horizon = H;
        r.future = rows_of(x, n, H);
        if (GetParam().periods.size() == 1)
        {
            r.period = GetParam().periods.front();
            r.deseason = deseason_method::stl;
        }
        else
        {
            r.periods = GetParam().periods;
            r.deseason = deseason_method::mstl;
        }
        const analysis_result got = analyse_series(y, r);
        const adjusted_series a = adjust(y.data(), n, seasonal_of(r));
        analysis_request plain = r;
        plain.period = 0;
        plain.periods.clear();
        plain.deseason = deseason_method::none;
        const analysis_result want = analyse_series(a.series, plain);

        EXPECT_EQ(got.fit.params, want.fit.params);
        EXPECT_EQ(got.fit.neg_log_likelihood, want.fit.neg_log_likelihood);
        ASSERT_EQ(got.regression.size(), want.regression.size());
        for (size_t j = 0; j < got.regression.size(); ++j)
            EXPECT_EQ(got.regression[j].value, want.regression[j].value) << j;
        ASSERT_EQ(got.forecast.size(), static_cast<size_t>(H));
        ASSERT_EQ(got.intervals.size(), 2u);
        // The two-sided normal quantiles of 80% and 95%.
        const long double z[2] = {1.2815515655446004L, 1.959963984540054L};
        for (int64_t h = 0; h < H; ++h)
        {
            // Step h is of the phase of the last cycle's observation n - S + h.
            double season = 0.0;
            long double v = 0.0L;
            if (r.deseason == deseason_method::stl)
            {
                const size_t S = a.last_cycle.size();
                season = a.last_cycle[static_cast<size_t>(h) % S];
                v = std::ldexp(static_cast<long double>(a.season_variance[static_cast<size_t>(h) % S]),
                               2 * a.variance_exponent);
            }
            else
            {
                for (size_t j = 0; j < a.last_cycles.size(); ++j)
                {
                    const std::vector<double>& c = a.last_cycles[j];
                    season = j == 0 ? c[static_cast<size_t>(h) % c.size()]
                                    : season + c[static_cast<size_t>(h) % c.size()];
                }
                v = std::ldexp(static_cast<long double>(reuse_variance(a.reuse, h)),
                               2 * a.variance_exponent);
            }
            EXPECT_EQ(got.forecast[h], want.forecast[h] + season) << h;
            for (size_t i = 0; i < 2; ++i)
            {
                const interval_band& g = got.intervals[i];
                const interval_band& w = want.intervals[i];
                const long double below = static_cast<long double>(want.forecast[h]) - w.lower[h];
                const long double above = static_cast<long double>(w.upper[h]) - want.forecast[h];
                const long double extra = z[i] * z[i] * v;
                const long double lower =
                    want.forecast[h] - std::sqrt(below * below + extra) + season;
                const long double upper =
                    want.forecast[h] + std::sqrt(above * above + extra) + season;
                // A handful of double roundings in the widening, against long double: 1e-13
                // of the bound's size is far above them and far below any wrong variance.
                EXPECT_NEAR(g.lower[h], static_cast<double>(lower),
                            1e-13 * std::fabs(static_cast<double>(lower)))
                    << h;
                EXPECT_NEAR(g.upper[h], static_cast<double>(upper),
                            1e-13 * std::fabs(static_cast<double>(upper)))
                    << h;
                EXPECT_GT(g.upper[h] - g.lower[h], w.upper[h] - w.lower[h]) << h;
            }
        }
    }

    INSTANTIATE_TEST_SUITE_P(
        cases, deseasoned_regression,
        ::testing::Values(deseasoned_case{"stl", {4}, 48},
                          deseasoned_case{"mstl", {4, 9}, 90}),
        [](const ::testing::TestParamInfo<deseasoned_case>& info) { return info.param.name; });

    // A period with fewer than three cycles is left out of a regression's MSTL adjustment,
    // with its warning, as it is without regressors.
    TEST(deseasoned_regression_periods, leave_out_a_period_of_too_few_cycles)
    {
        const int64_t n = 60;
        const regressors x = design({likelihood_test::normals(n, 21)}, {"price"});
        std::vector<double> y = response(arma_series({0.5}, {}, 10.0, 0.3, n, 58), x, {0.8}, {});
        for (int64_t t = 0; t < n; ++t)
            y[t] += 2.0 * std::sin(6.283185307179586 * static_cast<double>(t % 4) / 4.0);
        analysis_request r = exact_request(model(1, 0, true), 0, x);
        r.periods = {4, 25};
        r.deseason = deseason_method::mstl;
        const analysis_result got = analyse_series(y, r);
        analysis_request plain = r;
        plain.xreg = regressors();
        const analysis_result without = analyse_series(y, plain);
        EXPECT_EQ(season_periods(got.seasonal), std::vector<int32_t>{4});
        EXPECT_EQ(season_periods(got.seasonal), season_periods(without.seasonal));
        bool warned = false;
        for (const analysis_warning& w : got.warnings)
            warned = warned || w.kind == warning_kind::period_dropped;
        EXPECT_TRUE(warned);
    }

    TEST(regression_label, names_the_errors_model)
    {
        const regressors x = design({wave_column(40)}, {"wave"});
        const std::vector<double> y =
            response(arma_series({0.5}, {0.3}, 0.0, 1.0, 40, 62), x, {1.0}, {});
        const analysis_result r = analyse_series(y, exact_request(model(1, 1, false), 1, x));
        EXPECT_EQ(model_label(r), "Regression with ARIMA(1,1,1) errors");
    }

    // Each origin of a backtest with regressors is the analysis of its training part alone,
    // with the regressors' first train_n rows and the next H rows as the future.
    TEST(regression_backtest, is_each_origin_fitted_alone_with_the_later_rows_as_future)
    {
        const regressors x = design({wave_column(48), likelihood_test::normals(48, 4)},
                                    {"wave", "noise"});
        const std::vector<double> y =
            response(arma_series({0.6}, {}, 1.0, 1.0, 48, 81), x, {1.5, 0.5}, {30});
        analysis_request r = exact_request(model(1, 0, true), 0, x);
        r.method = estimation_method::css_ml;
        const backtest_plan plan = plan_for(r, 3, 3, 2);
        const backtest_result got = backtest(y.data(), 48, r, plan);
        ASSERT_EQ(got.origins.size(), 3u);
        for (const backtest_origin& o : got.origins)
        {
            analysis_request alone = r;
            alone.horizon = 3;
            alone.xreg = rows_of(x, 0, o.train_n);
            alone.future = rows_of(x, o.train_n, 3);
            const analysis_result want = analyse_series(y.data(), o.train_n, alone);
            EXPECT_EQ(o.analysis.forecast, want.forecast) << o.train_n;
            EXPECT_EQ(o.analysis.fit.params, want.fit.params) << o.train_n;
            ASSERT_EQ(o.analysis.regression.size(), 3u);
            for (size_t j = 0; j < 3; ++j)
                EXPECT_EQ(o.analysis.regression[j].value, want.regression[j].value) << j;
        }
        // The origins differ: each takes its own rows.
        EXPECT_NE(got.origins[0].analysis.forecast, got.origins[2].analysis.forecast);
    }

    TEST(regression_backtest, refuses_regressors_it_cannot_split)
    {
        const regressors x = design({wave_column(40)}, {"wave"});
        const std::vector<double> y =
            response(arma_series({0.6}, {}, 1.0, 1.0, 40, 82), x, {1.5}, {});
        analysis_request r = exact_request(model(1, 0, true), 0, rows_of(x, 0, 38));
        EXPECT_THAT([&] { backtest(y.data(), 40, r, plan_for(r, 2, 1, 1)); },
                    ::testing::ThrowsMessage<analysis_error>(::testing::HasSubstr(
                        "a backtest takes the regressors of every observation: 38 rows for 40")));
        r.xreg = x;
        r.future = rows_of(x, 38, 2);
        EXPECT_THAT([&] { backtest(y.data(), 40, r, plan_for(r, 2, 1, 1)); },
                    ::testing::ThrowsMessage<analysis_error>(
                        ::testing::HasSubstr("no future rows are given")));
    }

    // A level shift in a regressor makes y look integrated; its least-squares residuals
    // are the stationary AR(1). The automatic search tests those residuals, keeps d = 0,
    // and its choice is the regression of that order fitted alone.
    TEST(regression_search, chooses_d_on_the_least_squares_residuals)
    {
        const int64_t n = 80;
        std::vector<double> shift(static_cast<size_t>(n), 0.0);
        for (int64_t t = n / 2; t < n; ++t)
            shift[static_cast<size_t>(t)] = 1.0;
        const regressors x = design({shift}, {"shift"});
        const std::vector<double> y = response(arma_series({0.5}, {}, 2.0, 1.0, n, 91), x, {8.0}, {});
        analysis_request r = exact_request(model(0, 0, false), 0, x);
        r.automatic = true;
        r.method = estimation_method::css_ml;
        r.rank_by = criterion::aicc;
        const analysis_result got = analyse_series(y, r);

        analysis_request plain = r;
        plain.xreg = regressors();
        EXPECT_GE(analyse_series(y, plain).diff, 1) << "the shift alone is not a unit root";

        // The residuals of y on (1, shift) are y less each half's mean, in long double.
        long double sums[2] = {0.0L, 0.0L};
        for (int64_t t = 0; t < n; ++t)
            sums[t >= n / 2] += y[static_cast<size_t>(t)];
        std::vector<double> e;
        for (int64_t t = 0; t < n; ++t)
            e.push_back(static_cast<double>(y[static_cast<size_t>(t)] - sums[t >= n / 2] / (n / 2)));
        const kpss_test want = kpss(e.data(), n);
        ASSERT_TRUE(got.automatic);
        EXPECT_EQ(got.diff, 0);
        ASSERT_FALSE(got.choice.kpss.empty());
        // The two residuals differ by the roundings of two ways of taking the means, a few
        // units of 1e-16 of y's level (under 1e-14 here), which the statistic's ratio of
        // sums carries unchanged in relative terms: 1e-9 is far above them.
        EXPECT_NEAR(got.choice.kpss[0].statistic, want.statistic, 1e-9 * want.statistic);
        EXPECT_TRUE(got.choice.constant_tried);

        // Ranked by AICc of each regression's exact likelihood, the best first.
        ASSERT_GE(got.candidates.size(), 2u);
        for (size_t i = 1; i < got.candidates.size(); ++i)
            EXPECT_LE(got.candidates[i - 1].score, got.candidates[i].score);
        EXPECT_EQ(got.candidates.front().score, got.fit.aicc);

        analysis_request alone = r;
        alone.automatic = false;
        alone.model = got.fit.model;
        alone.model.mean = got.choice.constant_kept;
        alone.diff = got.diff;
        const analysis_result want_fit = analyse_series(y, alone);
        EXPECT_EQ(got.fit.params, want_fit.fit.params);
        EXPECT_EQ(got.fit.aicc, want_fit.fit.aicc);
        ASSERT_EQ(got.regression.size(), want_fit.regression.size());
        EXPECT_EQ(got.regression.back().name, "shift");
        EXPECT_EQ(got.regression.back().value, want_fit.regression.back().value);
    }

    // Fourier terms are the columns fourier_regressors gives at t = 0 .. n - 1, after the
    // mean and xreg's, and those at t = n .. n + H - 1 are their future: the analysis is the
    // one with those columns given as regressors, bit for bit.
    TEST(regression_fourier, is_the_analysis_with_its_columns_given)
    {
        const int64_t n = 60, H = 7;
        const std::vector<fourier_term> terms{{12.5, 2}, {4.0, 1}};
        const regressors x = design({wave_column(n + H)}, {"wave"});
        const regressors waves = fourier_regressors(terms, 0, n + H);
        std::vector<double> y = arma_series({0.4}, {}, 3.0, 1.0, n, 95);
        for (int64_t t = 0; t < n; ++t)
            y[t] += 0.5 * x.values[t] + 2.0 * waves.values[t] - waves.values[n + H + t];
        analysis_request r = exact_request(model(1, 0, true), 0, rows_of(x, 0, n));
        r.method = estimation_method::css_ml;
        r.horizon = H;
        r.future = rows_of(x, n, H);
        r.fourier = terms;
        const analysis_result got = analyse_series(y, r);

        analysis_request given = r;
        given.fourier.clear();
        given.xreg = design({std::vector<double>(x.values.begin(), x.values.begin() + n)}, {"wave"});
        given.future = rows_of(x, n, H);
        const regressors past = fourier_regressors(terms, 0, n), future = fourier_regressors(terms, n, H);
        for (const regressors* block : {&past, &future})
        {
            regressors& to = block == &past ? given.xreg : given.future;
            to.values.insert(to.values.end(), block->values.begin(), block->values.end());
            to.names.insert(to.names.end(), block->names.begin(), block->names.end());
            to.columns += block->columns;
        }
        const analysis_result want = analyse_series(y, given);
        std::vector<std::string> names{"mean", "wave"};
        for (const std::string& name : fourier_names(terms))
            names.push_back(name);
        ASSERT_EQ(got.regression.size(), names.size());
        for (size_t j = 0; j < names.size(); ++j)
        {
            EXPECT_EQ(got.regression[j].name, names[j]);
            EXPECT_EQ(got.regression[j].value, want.regression[j].value) << names[j];
        }
        EXPECT_EQ(got.fit.params, want.fit.params);
        EXPECT_EQ(got.forecast, want.forecast);
        // Fourier terms alone need no future rows.
        r.xreg = regressors();
        r.future = regressors();
        EXPECT_EQ(analyse_series(y, r).forecast.size(), static_cast<size_t>(H));
    }

    struct auto_case
    {
        std::string name;
        std::vector<double> eta;
        std::string label;  // R's choice
        double aicc;        // and its AICc
    };

    void PrintTo(const auto_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    class regression_search_against_r : public ::testing::TestWithParam<auto_case>
    {
    };

    // y = 2 wave - noise + eta over 120 observations, written out with %.17g and searched
    // in R 4.2.2 by forecast::auto.arima(y, xreg = cbind(wave, noise), ic = "aicc"): the
    // same model and, within the searches' stopping distance, the same AICc.
    TEST_P(regression_search_against_r, chooses_the_model_auto_arima_chooses)
    {
        const int64_t n = 120;
        const regressors x =
            design({wave_column(n), likelihood_test::normals(n, 21)}, {"wave", "noise"});
        const std::vector<double> y = response(GetParam().eta, x, {2.0, -1.0}, {});
        analysis_request r = exact_request(model(0, 0, false), 0, x);
        r.automatic = true;
        r.method = estimation_method::css_ml;
        r.rank_by = criterion::aicc;
        const analysis_result got = analyse_series(y, r);
        EXPECT_EQ(model_label(got), GetParam().label);
        // Each search stops within about 1.5e-7 of its optimum in -log L, R's too; R
        // prints eight digits: 1e-5 covers both.
        EXPECT_NEAR(got.fit.aicc, GetParam().aicc, 1e-5);
    }

    INSTANTIATE_TEST_SUITE_P(
        series, regression_search_against_r,
        ::testing::Values(
            auto_case{"integrated_ar1",
                      likelihood_test::integrated(arma_series({0.5}, {}, 0.1, 1.0, 119, 300), 3.0),
                      "Regression with ARIMA(1,1,0) errors", 336.35745},
            auto_case{"arma11_with_mean", arma_series({0.7}, {0.4}, 5.0, 1.0, 120, 301),
                      "Regression with ARIMA(1,0,1) errors", 368.47583},
            auto_case{"integrated_ma1_with_drift",
                      likelihood_test::integrated(arma_series({}, {-0.5}, 0.0, 1.0, 119, 302), 0.0),
                      "Regression with ARIMA(1,1,1) errors", 354.23328}),
        [](const ::testing::TestParamInfo<auto_case>& info) { return info.param.name; });

    struct refusal_case
    {
        std::string name;
        std::function<void(analysis_request&, std::vector<double>&)> change;
        std::string message; // a part of what the error says
    };

    void PrintTo(const refusal_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    class regression_refusal : public ::testing::TestWithParam<refusal_case>
    {
    };

    TEST_P(regression_refusal, names_what_is_wrong)
    {
        const regressors x =
            design({wave_column(33), likelihood_test::normals(33, 3)}, {"wave", "noise"});
        std::vector<double> y =
            response(arma_series({0.5}, {}, 1.0, 1.0, 30, 71), x, {1.0, 2.0}, {});
        analysis_request r = exact_request(model(1, 0, true), 0, rows_of(x, 0, 30));
        r.horizon = 3;
        r.future = rows_of(x, 30, 3);
        GetParam().change(r, y);
        try
        {
            analyse_series(y, r);
            ADD_FAILURE() << "no error";
        }
        catch (const analysis_error& e)
        {
            EXPECT_THAT(e.what(), ::testing::HasSubstr(GetParam().message));
        }
    }

    INSTANTIATE_TEST_SUITE_P(
        cases, regression_refusal,
        ::testing::Values(
            refusal_case{"conditional_fit",
                         [](analysis_request& r, std::vector<double>&) {
                             r.method = estimation_method::css;
                         },
                         "regressors are fitted by the exact likelihood"},
            refusal_case{"future_rows_not_the_horizon",
                         [](analysis_request& r, std::vector<double>&) { r.horizon = 4; },
                         "future regressors have 3 rows; the forecast horizon is 4"},
            refusal_case{"no_future_rows",
                         [](analysis_request& r, std::vector<double>&) {
                             r.future = regressors();
                         },
                         "future regressors have 0 rows; the forecast horizon is 3"},
            refusal_case{"future_columns_swapped",
                         [](analysis_request& r, std::vector<double>&) {
                             std::swap(r.future.names[0], r.future.names[1]);
                         },
                         "future regressor column 1 is 'noise'; the regressors' is 'wave'"},
            refusal_case{"future_value_not_finite",
                         [](analysis_request& r, std::vector<double>&) {
                             r.future.values[4] = gap;
                         },
                         "future regressor 'noise' (column 2): row 2 is not a finite number"},
            refusal_case{"regressor_nan_where_observed",
                         [](analysis_request& r, std::vector<double>&) {
                             r.xreg.values[30 + 6] = gap;
                         },
                         "regressor 'noise' (column 2): row 7 is not a finite number"},
            refusal_case{"rank_deficient",
                         [](analysis_request& r, std::vector<double>&) {
                             for (int64_t t = 0; t < 30; ++t)
                                 r.xreg.values[30 + t] = 2.0 * r.xreg.values[t] + 3.0;
                         },
                         "'noise' (column 3) is, after differencing, a linear combination"},
            refusal_case{"stl_adjustment_with_gaps",
                         [](analysis_request& r, std::vector<double>& y) {
                             r.period = 4;
                             r.deseason = deseason_method::stl;
                             y[9] = gap;
                         },
                         "gaps can take the seasonal difference instead"},
            refusal_case{"quadratic",
                         [](analysis_request& r, std::vector<double>&) {
                             r.model.quadratic = true;
                         },
                         "a quadratic trend is not taken with regressors"},
            refusal_case{"order_selection",
                         [](analysis_request& r, std::vector<double>&) {
                             r.select = true;
                             r.max_p = 1;
                         },
                         "the order selection is not taken with regressors"},
            refusal_case{"too_few_observed",
                         [](analysis_request&, std::vector<double>& y) {
                             for (size_t t = 4; t < y.size(); ++t)
                                 y[t] = gap;
                         },
                         "4 observed values after differencing cannot estimate 4 coefficients"},
            refusal_case{"season_to_choose",
                         [](analysis_request& r, std::vector<double>&) {
                             r.automatic = true;
                             r.choose_season = true;
                             r.period = 4;
                         },
                         "with regressors the seasonal transforms are given, not chosen"},
            refusal_case{"seasons_to_choose",
                         [](analysis_request& r, std::vector<double>&) {
                             r.automatic = true;
                             r.choose_season = true;
                             r.periods = {3, 6};
                         },
                         "with regressors the seasonal transforms are given, not chosen"},
            refusal_case{"cycles_to_choose",
                         [](analysis_request& r, std::vector<double>&) {
                             r.automatic = true;
                             r.choose_season = true;
                             r.cycle_periods = {3.5, 7.25};
                         },
                         "with regressors the seasonal transforms are given, not chosen"},
            refusal_case{"fourier_period_too_short",
                         [](analysis_request& r, std::vector<double>&) {
                             r.fourier = {{2.0, 1}};
                         },
                         "Fourier term 1: the period must be a finite number above 2"}),
        [](const ::testing::TestParamInfo<refusal_case>& info) { return info.param.name; });
}
