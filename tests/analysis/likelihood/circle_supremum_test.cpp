// Maximum-likelihood fits whose supremum lies on the unit circle: the first difference of
// white noise is an MA(1) with theta = -1, and on the fixture below its exact likelihood
// rises all the way to -1. The fits must reach the supremum, which the long-double dense
// reference gives at theta = -1 exactly, not stop at the search's first bound.
#include "analysis/standard_errors.h"
#include "analysis/likelihood/admissible_map.h"
#include "analysis/likelihood/exact_likelihood.h"
#include "analysis/likelihood/ml_fit.h"
#include "analysis/likelihood/regression_fit.h"

#include "dense_gaussian.h"
#include "reference_model.h"
#include "../series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace armafit::analysis;
using likelihood_test::model;

namespace
{
    const int64_t n = 200;

    // w_t = e_t - e_(t-1) + level + slope * wave_t: over-differenced noise, its level and a
    // regressor's effect.
    std::vector<double> fixture(double level, double slope, const std::vector<double>& wave)
    {
        const std::vector<double> e = analysis_test::lcg(static_cast<int>(n) + 1, 1);
        std::vector<double> w;
        for (int64_t t = 0; t < n; ++t)
            w.push_back(e[static_cast<size_t>(t + 1)] - e[static_cast<size_t>(t)] + level +
                        slope * wave[static_cast<size_t>(t)]);
        return w;
    }

    std::vector<double> wave_of()
    {
        std::vector<double> wave;
        for (int64_t t = 0; t < n; ++t)
            wave.push_back(std::sin(0.3 * static_cast<double>(t)) + 0.01 * static_cast<double>(t));
        return wave;
    }

    // The supremum over the MA(2)s with a unit root, (1 - B)(1 + a B): the dense reference's
    // minimum over a by golden-section search, to 1e-7 in a (what that leaves in the value,
    // of order the curvature times 1e-14, is far below the test's tolerance).
    long double ma2_on_the_circle(const std::vector<double>& w)
    {
        const auto at = [&w](long double a) {
            likelihood_test::dense_model d;
            d.theta = {a - 1.0L, -a};
            return likelihood_test::dense_neg_log_likelihood(d, w.data(), n).value;
        };
        const long double g = (std::sqrt(5.0L) - 1.0L) / 2.0L;
        long double lo = -0.9L, hi = 0.9L;
        long double a1 = hi - g * (hi - lo), a2 = lo + g * (hi - lo);
        long double f1 = at(a1), f2 = at(a2);
        while (hi - lo > 1e-7L)
        {
            if (f1 < f2)
            {
                hi = a2;
                a2 = a1;
                f2 = f1;
                a1 = hi - g * (hi - lo);
                f1 = at(a1);
            }
            else
            {
                lo = a1;
                a1 = a2;
                f1 = f2;
                a2 = lo + g * (hi - lo);
                f2 = at(a2);
            }
        }
        return at((lo + hi) / 2.0L);
    }

    struct circle_case
    {
        std::string name;
        int32_t q;       // an MA(1) (the single-variable search) or an MA(2) (BOBYQA)
        bool regression; // fitted by fit_regression on a constant and the wave instead
    };

    class circle_supremum : public ::testing::TestWithParam<circle_case>
    {
    };

    TEST_P(circle_supremum, is_reached_by_the_fit)
    {
        const circle_case& c = GetParam();
        const std::vector<double> wave = wave_of();
        const std::vector<double> w =
            c.regression ? fixture(0.5, 2.0, wave) : fixture(0.0, 0.0, wave);
        const std::vector<std::vector<double>> columns = {
            std::vector<double>(static_cast<size_t>(n), 1.0), wave};
        likelihood_test::dense_model at_circle;
        at_circle.theta = {-1.0L};
        const double want = static_cast<double>(
            c.q == 2       ? ma2_on_the_circle(w)
            : c.regression ? likelihood_test::dense_gls(at_circle, w.data(), n, columns).value
                           : likelihood_test::dense_neg_log_likelihood(at_circle, w.data(), n).value);

        fit_result f;
        standard_errors se;
        if (c.regression)
        {
            regressors x;
            x.rows = n;
            x.columns = 2;
            for (const std::vector<double>& column : columns)
                x.values.insert(x.values.end(), column.begin(), column.end());
            x.names = {"const", "wave"};
            const model_spec arma = model(0, 1, false);
            const regression_design design = regression_design_of(w.data(), n, x, 0, 1, 0);
            f = fit_regression(arma, design, {0.0}).arma;
            se = regression_standard_errors(arma, design, f.params);
        }
        else
        {
            const model_spec m = model(0, c.q, false);
            f = fit_exact(m, w.data(), n, observed_default_start(m, w.data(), n));
            se = fit_standard_errors(m, w.data(), n, f.params, true);
        }
        // A search held at |u| <= 5 (1 + theta = 3e-5) ends 2.4e-6 short of the supremum in
        // each case; the fits now end 1e-13, 3e-9 (where BOBYQA stops on the MA(2)) and -4e-12
        // from it. 1e-7 is thirty times the largest of those and a twentieth of the shortfall.
        EXPECT_LE(f.value, want + 1e-7) << "short of the supremum by " << f.value - want;
        // No point inside the circle is higher, beyond the roundings of the filter and the
        // dense reference (they differ by under 1e-12 here).
        EXPECT_GE(f.value, want - 1e-9) << "above the supremum by " << want - f.value;
        // At the circle the curvature is still finite; standard errors are either finite and
        // positive or reported as unavailable with the reason.
        if (se.available)
        {
            ASSERT_EQ(se.values.size(), f.params.size());
            for (double v : se.values)
                EXPECT_TRUE(std::isfinite(v) && v > 0.0) << v;
        }
        else
            EXPECT_FALSE(se.reason.empty());
    }

    INSTANTIATE_TEST_SUITE_P(cases, circle_supremum,
                             ::testing::Values(circle_case{"ma1", 1, false},
                                               circle_case{"ma2", 2, false},
                                               circle_case{"ma1_errors_of_a_regression", 1, true}),
                             [](const ::testing::TestParamInfo<circle_case>& i) {
                                 return i.param.name;
                             });

    // Out at u = 20, where the second search may end, the filter stays finite and accurate:
    // an MA(1) against the dense reference, and an AR(1) of a random walk against its
    // likelihood in closed form, S = (1 - phi^2) x_0^2 + sum (x_t - phi x_(t-1))^2 and
    // ln det V = -ln(1 - phi^2), in long double.
    TEST(circle_supremum, leaves_the_likelihood_accurate_at_the_second_bound)
    {
        const double kappa = coefficients_of({20.0})[0];
        const std::vector<double> w = fixture(0.0, 0.0, wave_of());
        const double minus_kappa = -kappa;
        likelihood_test::dense_model d;
        d.theta = {static_cast<long double>(minus_kappa)};
        // The two agree within 1.1e-13 on this value of 37 (measured); 1e-11 leaves room for
        // other compilers' long double.
        EXPECT_NEAR(exact_likelihood(model(0, 1, false), &minus_kappa, w.data(), n).value,
                    static_cast<double>(likelihood_test::dense_neg_log_likelihood(d, w.data(), n).value),
                    1e-11);

        std::vector<double> x;
        double level = 0.0;
        for (double e : analysis_test::lcg(static_cast<int>(n), 3))
            x.push_back(level += e);
        const long double phi = kappa, one_minus = (1.0L - phi) * (1.0L + phi);
        long double S = one_minus * x[0] * x[0];
        for (int64_t t = 1; t < n; ++t)
        {
            const long double r = x[static_cast<size_t>(t)] - phi * x[static_cast<size_t>(t - 1)];
            S += r * r;
        }
        const long double N = static_cast<long double>(n);
        const long double want =
            (N * std::log(S / N) - std::log(one_minus) + N * (1.0L + std::log(2.0L * 3.14159265358979323846264338L))) /
            2.0L;
        // The filter's stationary variance 1 / (1 - phi^2) is formed in double, 1 - phi^2 with
        // a relative error up to 2^-53 / (2 (1 - phi)) = 7e-9 at 1 - phi = 7.8e-9, which reaches
        // the value through ln det V / 2: 3.6e-9 at most; 1e-8 covers it.
        EXPECT_NEAR(exact_likelihood(model(1, 0, false), &kappa, x.data(), n).value,
                    static_cast<double>(want), 1e-8);
    }
}
