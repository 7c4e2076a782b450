// A series and the same series in other units give the same model: bit for bit at powers
// of two, to 1e-8 at other factors.
#include "analysis/analyse_series.h"
#include "analysis/scaling.h"
#include "series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace armafit::analysis;

namespace
{
    std::vector<double> times(const std::vector<double>& y, double factor)
    {
        std::vector<double> out(y);
        for (double& v : out)
            v = v * factor;
        return out;
    }

    analysis_request arma11_with_mean_and_drift()
    {
        analysis_request r;
        r.model.p = 1;
        r.model.q = 1;
        r.model.mean = true;
        r.model.drift = true;
        r.horizon = 2;
        return r;
    }

    std::vector<double> series()
    {
        std::vector<double> y = analysis_test::arma11(analysis_test::lcg(300, 7), 0.6, 0.3, 40.0);
        for (size_t t = 0; t < y.size(); ++t)
            y[t] = y[t] + 0.01 * static_cast<double>(t);
        return y;
    }

    TEST(scale_exponent, moves_with_a_power_of_two_exactly)
    {
        const std::vector<double> y = series();
        const int e = scale_exponent(y.data(), 300);
        for (int k = -40; k <= 40; k += 10)
        {
            const std::vector<double> z = times(y, std::ldexp(1.0, k));
            EXPECT_EQ(scale_exponent(z.data(), 300), e + k);
        }
        // The spread of y * 2^-e is in [1, 2).
        const std::vector<double> s = scaled_series(y.data(), 300, e);
        double mean = 0.0, squares = 0.0;
        for (double v : s)
            mean += v / 300.0;
        for (double v : s)
            squares += (v - mean) * (v - mean);
        const double spread = std::sqrt(squares / 300.0);
        EXPECT_GE(spread, 1.0);
        EXPECT_LT(spread, 2.0);
        EXPECT_EQ(scale_exponent(std::vector<double>(5, 0.0).data(), 5), 0);
        EXPECT_EQ(scale_exponent(std::vector<double>(5, 12.0).data(), 5), 3);
    }

    TEST(scaled_fit, at_powers_of_two_from_2_to_the_minus_40_to_2_to_the_40_is_the_same_bits)
    {
        const std::vector<double> y = series();
        const analysis_result base = analyse_series(y, arma11_with_mean_and_drift());
        ASSERT_TRUE(base.se.available);
        for (int k = -40; k <= 40; k += 8)
        {
            SCOPED_TRACE(k);
            const double factor = std::ldexp(1.0, k);
            const analysis_result a = analyse_series(times(y, factor), arma11_with_mean_and_drift());
            EXPECT_EQ(a.scale_exponent, base.scale_exponent + k);
            // AR and MA coefficients and their standard errors as they are; mean, drift,
            // sigma, forecasts and the other standard errors scaled exactly.
            for (size_t i = 0; i < 2; ++i)
            {
                EXPECT_EQ(a.fit.params[i], base.fit.params[i]);
                EXPECT_EQ(a.se.values[i], base.se.values[i]);
            }
            for (size_t i = 2; i < 4; ++i)
            {
                EXPECT_EQ(a.fit.params[i], base.fit.params[i] * factor);
                EXPECT_EQ(a.se.values[i], base.se.values[i] * factor);
            }
            EXPECT_EQ(a.fit.sigma, base.fit.sigma * factor);
            EXPECT_EQ(a.forecast, times(base.forecast, factor));
            EXPECT_EQ(a.fit.refits, base.fit.refits);
            EXPECT_EQ(a.ljung_box.statistic, base.ljung_box.statistic);
            // The objective shifts by n k ln 2; each value carries its own rounding.
            EXPECT_NEAR(a.fit.neg_log_likelihood - base.fit.neg_log_likelihood,
                        300.0 * k * std::log(2.0), 1e-12 * 300.0 * 40.0);
        }
    }

    TEST(scaled_fit, at_1000_and_1e_minus_6_agrees_to_1e_minus_8)
    {
        // Other bits, the same optimum: the search leaves each parameter open by about its
        // final trust radius of 1e-8, and the Newton steps of the polish close that gap to
        // about 1e-10 here (measured: at most 3e-10).
        const std::vector<double> y = series();
        analysis_request r = arma11_with_mean_and_drift();
        r.model.drift = false;
        const analysis_result base = analyse_series(y, r);
        for (double factor : {1000.0, 1e-6})
        {
            SCOPED_TRACE(factor);
            const analysis_result a = analyse_series(times(y, factor), r);
            for (size_t i = 0; i < 2; ++i)
                EXPECT_NEAR(a.fit.params[i], base.fit.params[i], 1e-8 * std::fabs(base.fit.params[i]));
            EXPECT_NEAR(a.fit.params[2] / factor, base.fit.params[2], 1e-8 * std::fabs(base.fit.params[2]));
            EXPECT_NEAR(a.fit.sigma / factor, base.fit.sigma, 1e-8 * base.fit.sigma);
        }
    }

    TEST(unscaled_fit, depends_on_the_units_as_the_library_does)
    {
        // Without scaling the variance floor of 1e-9 and the search's absolute trust
        // region see the units: a series of spread 1e-6 fits differently.
        const std::vector<double> y = series();
        analysis_request r = arma11_with_mean_and_drift();
        r.scale = false;
        const analysis_result small = analyse_series(times(y, 1e-6), r);
        const analysis_result scaled = analyse_series(times(y, 1e-6), arma11_with_mean_and_drift());
        EXPECT_EQ(small.scale_exponent, 0);
        EXPECT_GT(std::fabs(small.fit.params[0] - scaled.fit.params[0]), 1e-6);
    }
}
