// Maximum-likelihood fits: near the parameters a long series was made with, never below the
// conditional fit they start from, every trial point admissible, and gaps taken.
#include "analysis/analyse_series.h"
#include "analysis/analysis_error.h"
#include "analysis/fit_model.h"
#include "analysis/default_start.h"
#include "analysis/roots.h"
#include "analysis/likelihood/admissible_map.h"
#include "analysis/likelihood/exact_likelihood.h"
#include "analysis/likelihood/ml_fit.h"

#include "../models.h"
#include "../series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace armafit::analysis;
using analysis_test::arma;
using analysis_test::arma11;
using analysis_test::lcg;

namespace
{
    struct simulated_case
    {
        std::string name;
        double phi, theta, mu;
    };

    class ml_estimate : public ::testing::TestWithParam<simulated_case>
    {
    };

    TEST_P(ml_estimate, is_near_the_parameters_of_a_long_series)
    {
        const simulated_case& c = GetParam();
        const std::vector<double> y = arma11(lcg(4000, 17), c.phi, c.theta, c.mu);
        const model_spec m = arma(1, 1, true);
        const fit_result f = fit_exact(m, y.data(), 4000, observed_default_start(m, y.data(), 4000));
        // With n = 4000 the estimates' standard errors are about 0.02 for phi and theta
        // (less for the mean, in units of the shocks' sd, 0.29 here); 0.08 is four of them.
        EXPECT_NEAR(f.params[0], c.phi, 0.08);
        EXPECT_NEAR(f.params[1], c.theta, 0.08);
        EXPECT_NEAR(f.params[2], c.mu, 0.08);
        EXPECT_NEAR(f.sigma, std::sqrt(1.0 / 12.0), 0.01);
        EXPECT_EQ(f.observed, 4000);
    }

    INSTANTIATE_TEST_SUITE_P(cases, ml_estimate,
                             ::testing::Values(simulated_case{"ar_and_ma", 0.6, 0.3, 2.0},
                                               simulated_case{"ma_near_minus_one", 0.2, -0.9, 0.0},
                                               simulated_case{"ar_near_one", 0.95, 0.0, -1.0}),
                             [](const ::testing::TestParamInfo<simulated_case>& i) {
                                 return i.param.name;
                             });

    // A search still gaining when its first checkpoint comes goes on: ARMA(2,2) with a mean
    // on 200 values of white noise, whose AR and MA roots nearly cancel along a ridge that
    // BOBYQA climbs for some 1,900 evaluations. R's arima(x, c(2, 0, 2), method = "ML") from
    // seven starts and methods (reltol 1e-15) reaches loglik -31.941123288440 at best, with
    // ma2 = 0.99998; here the MA part is held 3e-5 inside the unit circle, where the
    // likelihood is flat to about 2e-7 of it, so 1e-6 is the margin. A search ended after
    // its first 600 evaluations stops at 32.44.
    TEST(ml_search, climbs_a_ridge_for_as_long_as_it_gains)
    {
        const std::vector<double> y = lcg(200, 4);
        analysis_request r;
        r.model = arma(2, 2, true);
        r.method = estimation_method::ml;
        const analysis_result a = analyse_series(y, r);
        EXPECT_LE(a.fit.neg_log_likelihood, 31.941123288440 + 1e-6);
    }

    TEST(css_ml, never_ends_below_the_conditional_fits_exact_likelihood)
    {
        for (uint64_t seed : {1u, 2u, 3u, 4u, 5u})
            for (const model_spec& m : {arma(1, 1, true), arma(2, 1, true), arma(0, 2, false)})
            {
                const std::vector<double> y = arma11(lcg(60, seed), 0.5, -0.7, 1.0);
                const fit_result css = fit_model(m, y.data(), 60, default_start(m, y.data(), 60), true);
                const exact_evaluation at_css = exact_likelihood(m, css.params.data(), y.data(), 60);
                const fit_result ml = fit_exact(m, y.data(), 60, css.params);
                if (at_css.stationary && admissible(check_roots(m, css.params)))
                {
                    // The start goes through the admissible map and back, a few units in the
                    // last place of each coefficient: 1e-12 relative covers their effect.
                    EXPECT_LE(ml.value, at_css.value + 1e-12 * std::fabs(at_css.value))
                        << model_name(m) << " seed " << seed;
                }
                // Every point the search can reach is stationary and invertible.
                const root_check roots = check_roots(m, ml.params);
                EXPECT_GE(std::fmin(roots.ar_modulus, roots.ma_modulus), 1.0)
                    << model_name(m) << " seed " << seed;
            }
    }

    TEST(admissible_map, gives_stationary_coefficients_and_inverts)
    {
        struct round_trip
        {
            std::vector<double> u;
            // Each step of the recursion and its inverse rounds once per term, the inverse
            // divides by 1 - kappa^2 at each order, and near |kappa| = 1 kappa moves little
            // with u: at |u| = 4 (kappa 1e-4 from 1) a rounding of 1e-16 in phi becomes
            // about 3e-9 in u, at |u| = 6 (1e-5 from 1) about 5e-8.
            double tolerance;
        };
        const std::vector<round_trip> cases = {{{0.5}, 1e-14},
                                               {{-3.0, 2.0}, 1e-9},
                                               {{0.2, 0.3, -0.4, 4.0, -0.9}, 1e-9},
                                               {{6.0, -6.0, 0.1}, 1e-7}};
        for (const round_trip& c : cases)
        {
            const std::vector<double>& z = c.u;
            const std::vector<double> phi = coefficients_of(z);
            model_spec m = arma(static_cast<int32_t>(phi.size()), 0, false);
            EXPECT_GT(check_roots(m, phi).ar_modulus, 1.0);
            std::vector<double> back;
            ASSERT_TRUE(unconstrained_of(phi, back));
            for (size_t j = 0; j < z.size(); ++j)
                EXPECT_NEAR(back[j], z[j], c.tolerance);
        }
        // phi = 1.2 is beyond the unit circle: no partial autocorrelation below 1.
        std::vector<double> z;
        EXPECT_FALSE(unconstrained_of({1.2}, z));
        EXPECT_FALSE(unconstrained_of({0.5, 0.6}, z));
        // made_admissible moves both inside.
        for (const std::vector<double>& phi : {std::vector<double>{1.2}, std::vector<double>{0.5, 0.6}})
            EXPECT_TRUE(unconstrained_of(made_admissible(phi), z));
    }

    TEST(gaps, are_skipped_and_counted)
    {
        std::vector<double> y = arma11(lcg(120, 9), 0.7, 0.2, 5.0);
        for (int i : {0, 30, 31, 32, 77, 119})
            y[static_cast<size_t>(i)] = std::nan("");
        analysis_request r;
        r.model = arma(1, 1, true);
        r.method = estimation_method::ml;
        r.horizon = 4;
        r.keep_residuals = true;
        const analysis_result a = analyse_series(y, r);
        EXPECT_EQ(a.missing, 6);
        EXPECT_EQ(a.fit.observed, 114);
        EXPECT_EQ(a.residuals.size(), 120u);
        EXPECT_TRUE(std::isnan(a.residuals[30]));
        EXPECT_FALSE(std::isnan(a.residuals[29]));
        ASSERT_EQ(a.forecast.size(), 4u);
        for (double f : a.forecast)
            EXPECT_TRUE(std::isfinite(f));
        // The criteria count the observed values: k = 3 and sigma, n = 114.
        EXPECT_DOUBLE_EQ(a.fit.bic, 2.0 * a.fit.neg_log_likelihood + 4.0 * std::log(114.0));

        r.method = estimation_method::css;
        EXPECT_THROW(analyse_series(y, r), analysis_error);
    }
}
