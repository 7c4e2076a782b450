// Standard errors from the numerical Hessian: an AR(1) against its closed forms, and the
// fits whose Hessian is singular.
#include "analysis/analyse_series.h"
#include "analysis/analysis_error.h"
#include "analysis/standard_errors.h"
#include "series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace armafit::analysis;

namespace
{
    TEST(standard_errors, of_a_long_ar1_match_the_closed_forms)
    {
        const int n = 20000;
        const std::vector<double> y = analysis_test::arma11(analysis_test::lcg(n, 99), 0.5, 0.0, 0.0);
        analysis_request r;
        r.model.p = 1;
        const analysis_result a = analyse_series(y, r);
        ASSERT_TRUE(a.se.available);
        const double phi = a.fit.params[0];
        EXPECT_NEAR(phi, 0.5, 0.02);

        // Asymptotically sqrt((1 - phi^2) / n); the sample's own sum of squares departs
        // from its expectation by about 1% at this n, so 3% is some four of its sigmas.
        EXPECT_NEAR(a.se.values[0], std::sqrt((1.0 - phi * phi) / n), 0.03 * a.se.values[0]);

        // The concentrated objective (n/2) ln S + const has second derivative
        // n S'' / (2 S) = n sum y[t-1]^2 / S at its minimum, so the standard error is
        // sqrt(S / (n sum y[t-1]^2)). The Hessian's central differences agree to about
        // 1e-8; the floor of 1e-9 on the variance moves it by less than 1e-6.
        long double S = 0.0L, lagged = 0.0L;
        for (int t = 1; t < n; ++t)
        {
            const long double e = y[t] - static_cast<long double>(phi) * y[t - 1];
            S += e * e;
            lagged += static_cast<long double>(y[t - 1]) * y[t - 1];
        }
        const double closed = static_cast<double>(std::sqrt(S / (n * lagged)));
        EXPECT_NEAR(a.se.values[0], closed, 1e-6 * closed);
    }

    TEST(standard_errors, are_withheld_when_the_hessian_is_singular)
    {
        const std::vector<double> y = analysis_test::lcg(50, 3);
        model_spec m;
        m.p = 1;
        m.mean = true;
        // At phi = 1 the intercept (1 - phi) mu is 0 whatever mu is: the objective is flat
        // along mu, the Hessian has a zero diagonal entry.
        standard_errors se = fit_standard_errors(m, y.data(), 50, {1.0, 0.3});
        EXPECT_FALSE(se.available);
        EXPECT_TRUE(se.values.empty());
        EXPECT_EQ(se.reason, "the objective's Hessian is singular or not positive definite");

        // p >= n: no residual is computed and nothing depends on the parameters.
        model_spec ar3;
        ar3.p = 3;
        se = fit_standard_errors(ar3, y.data(), 3, {0.1, 0.2, 0.3});
        EXPECT_FALSE(se.available);
    }

    TEST(standard_errors, singular_fit_gives_a_warning_and_no_numbers)
    {
        // A constant series fits its mean exactly, and then every residual
        // (1 - phi)(y - mu) is 0 whatever phi is: the objective is flat along phi.
        const std::vector<double> y(10, 5.0);
        analysis_request r;
        r.model.p = 1;
        r.model.mean = true;
        const analysis_result a = analyse_series(y, r);
        EXPECT_EQ(a.fit.params[1], 5.0);
        EXPECT_FALSE(a.se.available);
        bool warned = false;
        for (const analysis_warning& w : a.warnings)
            warned = warned || (w.kind == warning_kind::no_standard_errors &&
                                w.text == "no standard errors: the objective's Hessian is "
                                          "singular or not positive definite at the fit");
        EXPECT_TRUE(warned);

        // A series no longer than the parameters with sigma has no degrees of freedom left:
        // it is refused before any fit, so no standard errors of an exact fit are shown.
        analysis_request ar2;
        ar2.model.p = 2;
        ar2.model.mean = true;
        EXPECT_THROW(analyse_series(std::vector<double>{1.0, 2.0, 3.0}, ar2), analysis_error);
    }

    TEST(objective_hessian, steps_relative_to_each_parameter)
    {
        // Mean only: S(mu) = S0 + n (mu - mean)^2 and the objective is (n/2) ln S + a
        // constant (the variance floor aside), so the central difference with step h is
        // exactly n ln(1 + n h^2 / S0) / h^2. At mu = 1000 the step is 1e-4 * 1000 = 0.1.
        const std::vector<double> y{999.0, 1001.0, 998.0, 1002.0};
        model_spec m;
        m.mean = true;
        const std::vector<std::vector<double>> H = objective_hessian(m, y.data(), 4, {1000.0});
        const double h = (1000.0 + 0.1) - 1000.0, S0 = 10.0, n = 4.0;
        // The floor of 1e-9 on v = S / 3 moves the difference by about 1e-12.
        EXPECT_NEAR(H[0][0], n * std::log1p(n * h * h / S0) / (h * h), 1e-9);
    }
}
