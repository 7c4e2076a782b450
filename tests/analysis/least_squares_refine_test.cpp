// The screen's least-squares refinement: where the answer has a closed form it reaches it,
// where it has none it reaches the optimum a full fit finds, and it never goes uphill.
#include "models.h"
#include "series.h"

#include "analysis/choice/least_squares_refine.h"
#include "analysis/default_start.h"
#include "analysis/fit_model.h"
#include "model/evaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    using analysis_test::arma;

    // The conditional least squares of an AR(2) with mean is a linear regression of y_t
    // on 1, y_(t-1), y_(t-2) for t >= 2: its normal equations solved here in long double
    // by Gaussian elimination, then mu = c / (1 - phi1 - phi2).
    std::vector<double> ar2_least_squares(const std::vector<double>& y)
    {
        long double A[3][4] = {};
        for (size_t t = 2; t < y.size(); ++t)
        {
            const long double x[3] = {1.0L, y[t - 1], y[t - 2]};
            for (int i = 0; i < 3; ++i)
            {
                for (int j = 0; j < 3; ++j)
                    A[i][j] += x[i] * x[j];
                A[i][3] += x[i] * y[t];
            }
        }
        for (int c = 0; c < 3; ++c)
            for (int r = c + 1; r < 3; ++r)
            {
                const long double f = A[r][c] / A[c][c];
                for (int j = c; j < 4; ++j)
                    A[r][j] -= f * A[c][j];
            }
        long double b[3];
        for (int r = 2; r >= 0; --r)
        {
            long double v = A[r][3];
            for (int j = r + 1; j < 3; ++j)
                v -= A[r][j] * b[j];
            b[r] = v / A[r][r];
        }
        return {static_cast<double>(b[1]), static_cast<double>(b[2]),
                static_cast<double>(b[0] / (1.0L - b[1] - b[2]))};
    }

    TEST(least_squares_refine, reaches_the_regression_of_an_autoregression)
    {
        // An AR(1) with phi 0.6 around 4 read as an AR(2): the second coefficient near 0.
        const std::vector<double> y = analysis_test::arma11(analysis_test::lcg(300, 7), 0.6, 0.0, 4.0);
        const model_spec m = arma(2, 0, true);
        const std::vector<double> exact = ar2_least_squares(y);
        const refined_point r = least_squares_refine(m, y.data(), 300, default_start(m, y.data(), 300));
        ASSERT_EQ(r.params.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(r.params[i], exact[i], 1e-7 * (1.0 + std::fabs(exact[i]))) << i;
        EXPECT_NEAR(exact[0], 0.6, 0.2) << "the fixture is the autoregression it was made as";
        EXPECT_GE(r.iterations, 1);
        EXPECT_LE(r.iterations, 5) << "a linear problem: one Gauss-Newton step, then a check";
    }

    // Where the default start is far from the optimum of a model with an MA term, the
    // refinement ends where min_wrapper's polished fit does, close enough to rank by.
    TEST(least_squares_refine, reaches_the_optimum_of_a_full_fit)
    {
        struct case_
        {
            int32_t p, q;
            double phi, theta;
        };
        for (const case_ c : {case_{1, 1, 0.6, 0.3}, case_{0, 2, 0.0, -0.7}, case_{2, 1, 0.5, 0.4}})
        {
            SCOPED_TRACE(testing::Message() << "ARMA(" << c.p << "," << c.q << ")");
            const std::vector<double> y =
                analysis_test::arma11(analysis_test::lcg(400, 11), c.phi, c.theta, -2.0);
            const model_spec m = arma(c.p, c.q, true);
            const std::vector<double> start = default_start(m, y.data(), 400);
            const fit_result full = fit_model(m, y.data(), 400, start, true);
            const refined_point r = least_squares_refine(m, y.data(), 400, start);
            EXPECT_LE(r.value, full.value + 1e-7 * std::fabs(full.value))
                << "the criterion would rank it within 1e-5 of the full fit";
            // Along the objective's flat directions the parameters stop short by more than
            // the objective does, still far inside their standard errors (about 0.05 here).
            for (size_t i = 0; i < r.params.size(); ++i)
                EXPECT_NEAR(r.params[i], full.params[i], 1e-3) << i;
        }
    }

    TEST(least_squares_refine, keeps_a_start_it_cannot_improve)
    {
        const std::vector<double> y = analysis_test::lcg(50, 3);
        const model_spec m = arma(1, 1, true);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Not finite at the start: returned as it is.
        const refined_point bad = least_squares_refine(m, y.data(), 50, {0.5, nan, 0.0});
        EXPECT_EQ(bad.iterations, 0);
        EXPECT_EQ(bad.params[0], 0.5);
        EXPECT_TRUE(std::isnan(bad.params[1]));
        // White noise read as white noise with a mean: the start is the sample mean, where
        // the refinement can at most round; it never ends above the start.
        const model_spec plain = arma(0, 0, true);
        const std::vector<double> start = default_start(plain, y.data(), 50);
        std::vector<double> e(50);
        const double at_start = armafit::evaluate(0, 0, y.data(), 50,
                                                  model_coefficients(plain, start.data()), e.data()).value;
        const refined_point r = least_squares_refine(plain, y.data(), 50, start);
        EXPECT_LE(r.value, at_start);
        EXPECT_NEAR(r.params[0], start[0], 1e-12);
    }

    // The steps reuse their arrays from one refinement to the next on a thread: what ran
    // there before (a larger model on a longer series, a start that stopped at once, a
    // series too long for the arrays to be kept) must not change a result by one bit.
    TEST(least_squares_refine, does_not_depend_on_the_refinements_before_it)
    {
        const std::vector<double> y = analysis_test::arma11(analysis_test::lcg(120, 5), 0.4, 0.5, 1.0);
        const model_spec m = arma(1, 2, true);
        const std::vector<double> start = default_start(m, y.data(), 120);
        auto on_a_new_thread = [&](const std::function<void()>& before) {
            refined_point r;
            std::thread([&] {
                before();
                r = least_squares_refine(m, y.data(), 120, start);
            }).join();
            return r;
        };
        const refined_point alone = on_a_new_thread([] {});
        ASSERT_GE(alone.iterations, 2) << "the fixture takes steps";
        const std::vector<double> longer = analysis_test::arma11(analysis_test::lcg(400, 9), 0.7, -0.3, 5.0);
        model_spec wide = arma(2, 3, true);
        wide.drift = true;
        const std::vector<double> huge = analysis_test::lcg(300000, 13);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const std::vector<std::function<void()>> histories = {
            [&] { least_squares_refine(wide, longer.data(), 400, default_start(wide, longer.data(), 400)); },
            [&] { least_squares_refine(m, y.data(), 120, {0.5, nan, 0.0, 1.0}); },
            [&] { least_squares_refine(arma(1, 1, true), huge.data(), 300000, {0.1, 0.1, 0.0}, 2); },
        };
        for (size_t h = 0; h < histories.size(); ++h)
        {
            const refined_point after = on_a_new_thread(histories[h]);
            EXPECT_EQ(after.iterations, alone.iterations) << h;
            EXPECT_EQ(after.value, alone.value) << h;
            EXPECT_EQ(after.params, alone.params) << h;
        }
    }
}
