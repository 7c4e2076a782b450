// The filter of several series at once against kalman_filter on each series alone, bit for
// bit: the innovations, F_t, the sums, the final states and covariance; and the regression
// likelihood, which uses it, against the same likelihood assembled from one filter per
// column.
#include "gaussian_series.h"

#include "analysis/likelihood/arma_state_space.h"
#include "analysis/likelihood/exact_likelihood.h"
#include "analysis/likelihood/kalman_filter.h"
#include "analysis/likelihood/least_squares.h"
#include "analysis/likelihood/regression_likelihood.h"
#include "analysis/likelihood/regression_terms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace armafit::analysis;

namespace
{
    const double gap = std::numeric_limits<double>::quiet_NaN();

    // The bits of a double, so that NaN at a gap compares equal to itself.
    uint64_t bits(double v)
    {
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }

    struct columns_case
    {
        std::string name;
        std::vector<double> phi, theta;
        int64_t n;
        std::vector<std::pair<int64_t, int64_t>> gaps; // [from, to) stretches of gaps
        bool reaches_steady;  // some F_t is exactly 1: the steady branch runs
        bool logs_in_stretches; // sum ln F_t above 500 ln 2: the product is logged mid-run
    };

    void PrintTo(const columns_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    // Four series of different shapes and scales, row-major n x 4, every one NaN in the
    // gap rows.
    std::vector<double> four_series(const columns_case& c)
    {
        const int64_t k = 4;
        const std::vector<double> y = likelihood_test::arma_series(c.phi, c.theta, 0.0, 1.0, c.n, 11);
        const std::vector<double> u = likelihood_test::arma_series({0.8}, {}, 0.0, 1e3, c.n, 12);
        std::vector<double> z(static_cast<size_t>(c.n * k));
        for (int64_t t = 0; t < c.n; ++t)
        {
            const double time = static_cast<double>(t);
            z[static_cast<size_t>(t * k)] = y[static_cast<size_t>(t)];
            z[static_cast<size_t>(t * k + 1)] = time + 1.0;
            z[static_cast<size_t>(t * k + 2)] = std::sin(0.3 * time);
            z[static_cast<size_t>(t * k + 3)] = u[static_cast<size_t>(t)];
        }
        for (const auto& g : c.gaps)
            for (int64_t t = g.first; t < g.second; ++t)
                for (int64_t j = 0; j < k; ++j)
                    z[static_cast<size_t>(t * k + j)] = gap;
        return z;
    }

    class column_filter : public ::testing::TestWithParam<columns_case>
    {
    };

    TEST_P(column_filter, gives_each_series_the_bits_of_its_own_filter)
    {
        const columns_case& c = GetParam();
        const int64_t k = 4, n = c.n;
        const arma_state_space s = arma_state_space_of(
            c.phi.data(), static_cast<int64_t>(c.phi.size()), c.theta.data(),
            static_cast<int64_t>(c.theta.size()));
        std::vector<double> P0;
        ASSERT_TRUE(stationary_covariance(s, P0));
        const std::vector<double> z = four_series(c);
        std::vector<double> v(z.size()), F(static_cast<size_t>(n));
        const column_filter_output all =
            kalman_filter_columns(s, P0, z.data(), n, k, v.data(), F.data());
        bool steady = false;
        for (double f : F)
            steady = steady || f == 1.0;
        EXPECT_EQ(steady, c.reaches_steady);
        EXPECT_EQ(all.sum_log_f > 500.0 * std::log(2.0), c.logs_in_stretches);
        for (int64_t j = 0; j < k; ++j)
        {
            SCOPED_TRACE("series " + std::to_string(j));
            std::vector<double> w(static_cast<size_t>(n)), vj(w.size()), Fj(w.size());
            for (int64_t t = 0; t < n; ++t)
                w[static_cast<size_t>(t)] = z[static_cast<size_t>(t * k + j)];
            const filter_output one =
                kalman_filter(s, P0, w.data(), n, trend_terms{}, vj.data(), Fj.data());
            EXPECT_EQ(all.observed, one.observed);
            EXPECT_EQ(bits(all.sum_of_squares[static_cast<size_t>(j)]), bits(one.sum_of_squares));
            EXPECT_EQ(bits(all.sum_log_f), bits(one.sum_log_f));
            for (int64_t t = 0; t < n; ++t)
            {
                ASSERT_EQ(bits(v[static_cast<size_t>(t * k + j)]), bits(vj[static_cast<size_t>(t)]))
                    << "t = " << t;
                ASSERT_EQ(bits(F[static_cast<size_t>(t)]), bits(Fj[static_cast<size_t>(t)]))
                    << "t = " << t;
            }
            for (int64_t i = 0; i < s.r; ++i)
                EXPECT_EQ(bits(all.state[static_cast<size_t>(i * k + j)]),
                          bits(one.state[static_cast<size_t>(i)]));
            ASSERT_EQ(all.covariance.size(), one.covariance.size());
            for (size_t i = 0; i < one.covariance.size(); ++i)
                EXPECT_EQ(bits(all.covariance[i]), bits(one.covariance[i]));
        }
    }

    INSTANTIATE_TEST_SUITE_P(
        cases, column_filter,
        ::testing::Values(
            // Gaps at the start, in a run and after the covariance has turned steady, so
            // that set_steady restarts the recursion.
            columns_case{"arma21_with_gaps", {0.5, -0.3}, {0.4}, 300,
                         {{0, 1}, {40, 43}, {150, 151}, {220, 230}}, true, false},
            // An AR(2) is steady after two values: the rest runs on the steady branch.
            columns_case{"ar2_steady", {1.2, -0.5}, {}, 200, {}, true, false},
            // An MA root near the unit circle: F_t creeps down and never reaches 1.
            columns_case{"ma1_near_the_unit_circle", {}, {-0.98}, 150, {{70, 72}}, false, false},
            // r = 4, 5 and 6, each a filter of its own, and r = 7, read at run time.
            columns_case{"arma13_with_gaps", {-0.4}, {0.5, 0.3, -0.2}, 200, {{0, 2}, {90, 93}},
                         true, false},
            columns_case{"ar5_steady_then_gaps", {0.3, -0.2, 0.1, 0.1, -0.1}, {}, 150,
                         {{60, 62}}, true, false},
            columns_case{"arma25_near_the_unit_circle", {0.3, 0.1}, {-0.97, 0.0, 0.0, 0.0, 0.01},
                         150, {{40, 41}}, false, false},
            columns_case{"arma16_with_gaps", {0.5}, {0.4, 0.3, 0.2, 0.1, 0.05, 0.02}, 200,
                         {{30, 31}, {120, 125}}, true, false},
            // Many stretches of gaps of a persistent AR(1): the product of the F_t passes
            // 2^500 and is logged more than once.
            columns_case{"ar1_many_gaps", {0.99}, {}, 6000,
                         [] {
                             std::vector<std::pair<int64_t, int64_t>> g;
                             for (int64_t t = 20; t < 6000; t += 40)
                                 g.emplace_back(t, t + 20);
                             return g;
                         }(),
                         true, true}),
        [](const ::testing::TestParamInfo<columns_case>& info) { return info.param.name; });

    // The regression likelihood assembled as it was before the filters were shared: one
    // kalman_filter for w and one per column, each standardised innovation divided by the
    // sqrt(F_t) of w's filter, least squares on them.
    double likelihood_from_separate_filters(const arma_state_space& s,
                                            const std::vector<double>& P0,
                                            const regression_design& x,
                                            std::vector<double>& beta)
    {
        const size_t n = static_cast<size_t>(x.n);
        std::vector<double> v(n), F(n), u(n), A, y;
        const filter_output f = kalman_filter(s, P0, x.w.data(), x.n, trend_terms{}, v.data(), F.data());
        for (size_t t = 0; t < n; ++t)
            if (!std::isnan(x.w[t]))
                y.push_back(v[t] / std::sqrt(F[t]));
        for (int64_t j = 0; j < x.m; ++j)
        {
            kalman_filter(s, P0, &x.x[static_cast<size_t>(j) * n], x.n, trend_terms{}, u.data());
            for (size_t t = 0; t < n; ++t)
                if (!std::isnan(x.w[t]))
                    A.push_back(u[t] / std::sqrt(F[t]));
        }
        const least_squares_solution ls = least_squares(A, y, f.observed, x.m);
        beta = ls.beta;
        return concentrated_neg_log_likelihood(ls.residual, f.observed, f.sum_log_f);
    }

    TEST(regression_likelihood, has_the_bits_of_one_filter_per_column)
    {
        const int64_t nb = 400;
        std::vector<double> y = likelihood_test::arma_series({0.6, -0.2}, {0.3}, 5.0, 2.0, nb, 21);
        for (int64_t t : {0, 57, 58, 59, 200, 333})
            y[static_cast<size_t>(t)] = gap;
        regressors r;
        r.rows = nb;
        r.columns = 3;
        r.names = {"constant", "trend", "wave"};
        for (int64_t t = 0; t < nb; ++t)
            r.values.push_back(1.0);
        for (int64_t t = 0; t < nb; ++t)
            r.values.push_back(static_cast<double>(t));
        for (int64_t t = 0; t < nb; ++t)
            r.values.push_back(std::cos(2.0 * 3.141592653589793 * static_cast<double>(t) / 7.5));
        const regression_design x = regression_design_of(y.data(), nb, r, 0, 1, 0);
        model_spec m;
        m.p = 2;
        m.q = 1;
        const std::vector<double> params{0.55, -0.25, 0.35};
        const double phi[2] = {params[0], params[1]}, theta[1] = {params[2]};
        const arma_state_space s = arma_state_space_of(phi, 2, theta, 1);
        std::vector<double> P0;
        ASSERT_TRUE(stationary_covariance(s, P0));
        std::vector<double> beta;
        const double expected = likelihood_from_separate_filters(s, P0, x, beta);
        const regression_evaluation e = regression_likelihood(m, params.data(), x);
        EXPECT_EQ(bits(e.value), bits(expected));
        ASSERT_EQ(e.beta.size(), beta.size());
        for (size_t j = 0; j < beta.size(); ++j)
            EXPECT_EQ(bits(e.beta[j]), bits(beta[j])) << x.names[j];
    }
}
