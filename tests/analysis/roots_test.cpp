// Root moduli of polynomials whose roots are known.
#include "analysis/roots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace armafit::analysis;

namespace
{
    // The coefficients c_1 .. c_m of prod_i (1 - z / r_i) for real roots r_i, multiplied
    // out here.
    std::vector<double> with_real_roots(const std::vector<double>& roots)
    {
        std::vector<double> poly{1.0};
        for (double r : roots)
        {
            std::vector<double> next(poly.size() + 1, 0.0);
            for (size_t i = 0; i < poly.size(); ++i)
            {
                next[i] += poly[i];
                next[i + 1] -= poly[i] / r;
            }
            poly = next;
        }
        return std::vector<double>(poly.begin() + 1, poly.end());
    }

    struct roots_case
    {
        std::string name;
        std::vector<double> c;
        double smallest;
    };

    class root_modulus_test : public testing::TestWithParam<roots_case>
    {
    };

    TEST_P(root_modulus_test, is_the_smallest_known_modulus)
    {
        const roots_case& k = GetParam();
        // The eigenvalues of a small well-conditioned companion matrix carry a few
        // rounding errors of its entries.
        EXPECT_NEAR(smallest_root_modulus(k.c), k.smallest, 1e-12 * k.smallest);
    }

    // 1 - 1.6 z + 0.64 z^2 / 1.5625 ...: a complex pair r e^(+-ia) is the factor
    // 1 - (2 cos a / r) z + z^2 / r^2; with r = 1.25, cos a = 0.6: 1 - 0.96 z + 0.64 z^2.
    INSTANTIATE_TEST_SUITE_P(
        known_roots, root_modulus_test,
        testing::Values(
            roots_case{"one_root", {-0.5}, 2.0},
            roots_case{"two_real_roots", with_real_roots({2.0, -3.0}), 2.0},
            roots_case{"complex_pair", {-0.96, 0.64}, 1.25},
            roots_case{"inside_the_unit_circle", with_real_roots({0.8, 4.0}), 0.8},
            roots_case{"five_roots_past_the_small_matrix_path",
                       with_real_roots({3.0, -1.1, 1.5, 2.0, -1.2}), 1.1},
            roots_case{"six_roots_with_a_complex_pair",
                       [] {
                           std::vector<double> c = with_real_roots({2.0, 5.0, -4.0, 3.0});
                           // times 1 - 0.96 z + 0.64 z^2
                           std::vector<double> a{1.0};
                           a.insert(a.end(), c.begin(), c.end());
                           const double f[3] = {1.0, -0.96, 0.64};
                           std::vector<double> prod(a.size() + 2, 0.0);
                           for (size_t i = 0; i < a.size(); ++i)
                               for (size_t j = 0; j < 3; ++j)
                                   prod[i + j] += a[i] * f[j];
                           return std::vector<double>(prod.begin() + 1, prod.end());
                       }(),
                       1.25}),
        [](const testing::TestParamInfo<roots_case>& info) { return info.param.name; });

    TEST(root_modulus, without_roots_is_infinite_and_non_finite_coefficients_give_nan)
    {
        EXPECT_EQ(smallest_root_modulus({}), std::numeric_limits<double>::infinity());
        EXPECT_EQ(smallest_root_modulus({0.0, 0.0}), std::numeric_limits<double>::infinity());
        EXPECT_TRUE(std::isnan(smallest_root_modulus({0.5, std::nan("")})));
    }

    TEST(check_roots, marks_ar_and_ma_roots_below_1_01)
    {
        model_spec m;
        m.p = 1;
        m.q = 1;
        m.mean = true;
        // AR: 1 - phi z, root 1/phi; MA: 1 + theta z, root -1/theta.
        root_check r = check_roots(m, {0.5, -0.25, 100.0});
        EXPECT_NEAR(r.ar_modulus, 2.0, 1e-15);
        EXPECT_NEAR(r.ma_modulus, 4.0, 1e-15);
        EXPECT_TRUE(admissible(r));
        r = check_roots(m, {1.0039, 0.2, 0.0});
        EXPECT_FALSE(r.stationary);
        EXPECT_TRUE(r.invertible);
        // theta = 1 / 1.005: modulus 1.005, inside the margin.
        r = check_roots(m, {0.1, 1.0 / 1.005, 0.0});
        EXPECT_TRUE(r.stationary);
        EXPECT_FALSE(r.invertible);
        EXPECT_FALSE(admissible(r));
        // theta = 1 / 1.02: just outside it.
        EXPECT_TRUE(check_roots(m, {0.1, 1.0 / 1.02, 0.0}).invertible);
    }
}
