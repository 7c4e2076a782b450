// The Newton steps of the polish reach the optimum that the search leaves open by its final
// trust radius.
#include "analysis/analyse_series.h"
#include "analysis/newton_refine.h"
#include "series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace armafit::analysis;

namespace
{
    TEST(newton_refine, finds_the_sample_mean_of_a_mean_only_model)
    {
        // The objective of the mean alone is smallest at the sample mean, exactly.
        const std::vector<double> y = analysis_test::lcg(500, 17);
        long double sum = 0.0L;
        for (double v : y)
            sum += v;
        const double mean = static_cast<double>(sum / 500.0L);
        model_spec m;
        m.mean = true;
        std::vector<double> x{mean + 1e-3};
        EXPECT_GE(newton_refine(m, y.data(), 500, x), 1);
        // The objective's rounding (a sum of n squares: about n^1.5 * 1e-16 * |f|) over
        // the gradient's step 6e-6, divided by f'' = n^2 / S: some 1e-10.
        EXPECT_NEAR(x[0], mean, 1e-10);
    }

    TEST(newton_refine, leaves_a_flat_objective_alone)
    {
        // p >= n: nothing depends on the parameters, the Hessian is zero.
        const std::vector<double> y{1.0, 2.0};
        model_spec m;
        m.p = 2;
        std::vector<double> x{0.3, 0.1};
        EXPECT_EQ(newton_refine(m, y.data(), 2, x), 0);
        EXPECT_EQ(x, (std::vector<double>{0.3, 0.1}));
    }

    TEST(newton_refine, after_the_search_moves_an_ar1_to_its_least_squares_value)
    {
        // AR(1) without a mean: S(phi) is quadratic, smallest at sum y[t] y[t-1] /
        // sum y[t-1]^2, which the concentrated objective shares.
        const std::vector<double> y = analysis_test::arma11(analysis_test::lcg(2000, 4), 0.7, 0.0, 0.0);
        long double cross = 0.0L, lagged = 0.0L;
        for (size_t t = 1; t < y.size(); ++t)
        {
            cross += static_cast<long double>(y[t]) * y[t - 1];
            lagged += static_cast<long double>(y[t - 1]) * y[t - 1];
        }
        analysis_request r;
        r.model.p = 1;
        const analysis_result a = analyse_series(y, r);
        // As above, the gradient's rounding over f'': some 1e-10; the search alone leaves
        // about 1e-8.
        EXPECT_NEAR(a.fit.params[0], static_cast<double>(cross / lagged), 1e-10);
        r.polish = false;
        const analysis_result single = analyse_series(y, r);
        EXPECT_EQ(single.fit.newton_steps, 0);
    }
}
