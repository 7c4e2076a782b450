// Scaling the series in place for the fit: the multiply that stands for std::ldexp gives its
// bits for every double and power; the test of exactness against hand-worked cases; and a
// fit through analyse_series_in_place against the same fit on a copy and against sigma and
// the Ljung-Box statistic of ARMA(0,0) computed independently, with y given back bit for bit.
#include "analysis/analyse_series.h"
#include "analysis/scaling.h"
#include "series.h"
#include "../bit_pattern.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace armafit::analysis;
using armafit_test::bits;

namespace
{
    bool same_bits(const std::vector<double>& a, const std::vector<double>& b)
    {
        return a.size() == b.size() &&
               (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
    }

    std::vector<double> times_two_to(const std::vector<double>& y, int k)
    {
        std::vector<double> out;
        for (double v : y)
            out.push_back(std::ldexp(v, k));
        return out;
    }

    TEST(scale_in_place, gives_the_bits_of_ldexp_for_any_double_and_power)
    {
        // Normal, subnormal and zero values, each scaled into the subnormals, past the ends
        // of the range and back; powers at the ends of those a double can hold.
        std::mt19937_64 rng(20261225);
        std::vector<double> y;
        while (y.size() < 20000)
        {
            uint64_t b = rng();
            if (y.size() % 4 == 0)
                b &= 0x800FFFFFFFFFFFFFull; // a subnormal or zero
            double v;
            std::memcpy(&v, &b, sizeof v);
            if (std::isfinite(v))
                y.push_back(v);
        }
        const int powers[] = {-2200, -1100, -1075, -1074, -1073, -1030, -1025, -1024, -1023,
                              -1022, -1021, -600,  -53,   -1,    1,     2,     53,    600,
                              1021,  1022,  1023,  1024,  1025,  1074,  1075,  1100,  2200};
        for (int e : powers)
        {
            std::vector<double> z = y;
            scale_in_place(z.data(), static_cast<int64_t>(z.size()), e);
            const std::vector<double> copy =
                scaled_series(y.data(), static_cast<int64_t>(y.size()), e);
            for (size_t i = 0; i < y.size(); ++i)
            {
                ASSERT_EQ(bits(z[i]), bits(std::ldexp(y[i], -e))) << "e " << e << " y " << y[i];
                ASSERT_EQ(bits(copy[i]), bits(z[i])) << "e " << e << " y " << y[i];
            }
        }
    }

    struct exactness_case
    {
        const char* name;
        std::vector<double> y;
        int e;
        bool exact;
    };

    class scales_exactly_cases : public testing::TestWithParam<exactness_case>
    {
    };

    TEST_P(scales_exactly_cases, as_worked_by_hand)
    {
        const exactness_case& c = GetParam();
        EXPECT_EQ(scales_exactly(c.y.data(), static_cast<int64_t>(c.y.size()), c.e), c.exact);
    }

    // (2 - 2^-52) 2^-1022 halved lies halfway between the largest subnormal and DBL_MIN and
    // rounds up to DBL_MIN, a normal double: exactness is told by exponents, not by that.
    const double below_two_min = (2.0 - 0x1p-52) * DBL_MIN;

    INSTANTIATE_TEST_SUITE_P(
        by_hand, scales_exactly_cases,
        testing::Values(
            exactness_case{"zeros", {0.0, -0.0}, 40, true},
            exactness_case{"down_to_the_smallest_normal", {2.0 * DBL_MIN, 1.0}, 1, true},
            exactness_case{"down_below_the_smallest_normal", {DBL_MIN, 1.0}, 1, false},
            exactness_case{"down_to_a_midpoint_that_rounds_up", {below_two_min}, 1, false},
            exactness_case{"a_subnormal_scaled_down", {0x1p-1060}, 1, false},
            exactness_case{"a_subnormal_scaled_up", {0x1p-1060, 3.0 * 0x1p-1074}, -60, true},
            exactness_case{"up_to_the_largest_binade", {0x1.8p1022}, -1, true},
            exactness_case{"up_past_the_largest_double", {0x1.8p1022, 1.0}, -2, false},
            exactness_case{"huge_and_tiny_scaled_down", {0x1p1000, 0x1p-1000}, 998, false},
            exactness_case{"huge_alone_scaled_down", {0x1p1000, -0x1p-20}, 998, true}),
        [](const testing::TestParamInfo<exactness_case>& info) { return info.param.name; });

    struct no_term_case
    {
        const char* name;
        std::vector<double> y;
        int e;
        double sigma;
        bool ljung_box;  // available: the squares of the residuals neither under- nor overflow
        double statistic;
    };

    // Expected values from a short Python script in double arithmetic (every sum in index
    // order, math.ldexp for the scaling, math.sqrt): e by the scale_exponent rule, the sum S
    // of the squares of y * 2^-e, sigma = sqrt(S * (1 / (n - 1))) * 2^e, and Q over the
    // residuals y * 2^-e * 2^e, the lag products and Q in ljung_box's order; printed with
    // float.hex(). The series are analysis_test::lcg(n, seed) times a power of two.
    std::vector<no_term_case> no_term_cases()
    {
        using analysis_test::lcg;
        std::vector<double> lost = times_two_to(lcg(199, 9), 1000);
        lost.push_back(0x1p-1000);
        std::vector<double> near_one;
        for (double v : lcg(200, 11))
            near_one.push_back(10.0 + v);
        return {
            {"near_one", near_one, -2, 0x1.3fcba1180710ep+3, true, 0x1.5dc62943a10d5p+3},
            {"small", times_two_to(lcg(200, 13), -40), -42, 0x1.3c03471028f71p-42, true,
             0x1.989e368def961p+2},
            {"large", times_two_to(lcg(200, 17), 300), 298, 0x1.318c5f485fe4bp+298, true,
             0x1.272602ec57a71p+3},
            {"far_below_one", times_two_to(lcg(200, 3), -700), -702, 0x1.1ff9cb6bf67f5p-702,
             false, 0.0},
            {"subnormal_scaled_up", times_two_to(lcg(200, 5), -1040), -1042,
             0x0.000012aebeea4p-1022, false, 0.0},
            {"far_above_one", times_two_to(lcg(200, 7), 1000), 998, 0x1.2ce86b276c119p+998,
             false, 0.0},
            {"huge_with_a_value_lost_on_the_way_down", lost, 998, 0x1.374b4cb881a7ep+998, false,
             0.0},
        };
    }

    // The fields of two results that the tool prints or writes, compared by their bits.
    void expect_same_result(const analysis_result& a, const analysis_result& b,
                            const std::string& context)
    {
        EXPECT_EQ(a.scale_exponent, b.scale_exponent) << context;
        EXPECT_TRUE(same_bits(a.fit.params, b.fit.params)) << context;
        EXPECT_EQ(bits(a.fit.sigma), bits(b.fit.sigma)) << context;
        EXPECT_EQ(bits(a.fit.neg_log_likelihood), bits(b.fit.neg_log_likelihood)) << context;
        EXPECT_EQ(a.fit.refits, b.fit.refits) << context;
        EXPECT_EQ(a.fit.newton_steps, b.fit.newton_steps) << context;
        EXPECT_EQ(a.se.available, b.se.available) << context;
        EXPECT_TRUE(same_bits(a.se.values, b.se.values)) << context;
        EXPECT_EQ(a.ljung_box.available, b.ljung_box.available) << context;
        EXPECT_EQ(bits(a.ljung_box.statistic), bits(b.ljung_box.statistic)) << context;
        EXPECT_TRUE(same_bits(a.forecast, b.forecast)) << context;
        EXPECT_TRUE(same_bits(a.residuals, b.residuals)) << context;
        EXPECT_EQ(a.warnings, b.warnings) << context;
    }

    TEST(analyse_series_in_place, fits_arma00_to_the_independent_sigma_and_statistic)
    {
        for (const no_term_case& c : no_term_cases())
            for (bool keep : {false, true})
            {
                const std::string context = std::string(c.name) + (keep ? ", residuals kept" : "");
                analysis_request r;
                r.keep_residuals = keep;
                r.horizon = 2;
                std::vector<double> y = c.y;
                const analysis_result a =
                    analyse_series_in_place(y.data(), static_cast<int64_t>(y.size()), r);
                EXPECT_TRUE(same_bits(y, c.y)) << context << ": y is not given back";
                EXPECT_EQ(a.scale_exponent, c.e) << context;
                EXPECT_EQ(bits(a.fit.sigma), bits(c.sigma)) << context;
                EXPECT_EQ(a.fit.refits, 1) << context;
                EXPECT_EQ(a.ljung_box.available, c.ljung_box) << context;
                if (c.ljung_box)
                {
                    EXPECT_EQ(bits(a.ljung_box.statistic), bits(c.statistic)) << context;
                }
                expect_same_result(a, analyse_series(c.y, r), context + ", against a copy");
            }
    }

    TEST(analyse_series_in_place, gives_the_bits_of_a_fit_on_a_copy_for_models_with_terms)
    {
        analysis_request arma11;
        arma11.model.p = 1;
        arma11.model.q = 1;
        arma11.model.mean = true;
        arma11.horizon = 3;
        analysis_request differenced = arma11;
        differenced.diff = 1;
        differenced.model.mean = false;
        differenced.model.drift = true;
        differenced.keep_residuals = true;
        analysis_request selected;
        selected.select = true;
        selected.max_p = 1;
        selected.max_q = 1;
        selected.horizon = 2;
        const analysis_request requests[] = {arma11, differenced, selected};
        for (const no_term_case& c : no_term_cases())
            for (size_t i = 0; i < 3; ++i)
            {
                const std::string context = std::string(c.name) + ", request " + std::to_string(i);
                std::vector<double> y = c.y;
                const analysis_result a =
                    analyse_series_in_place(y.data(), static_cast<int64_t>(y.size()), requests[i]);
                EXPECT_TRUE(same_bits(y, c.y)) << context << ": y is not given back";
                expect_same_result(a, analyse_series(c.y, requests[i]), context);
            }
    }
}
