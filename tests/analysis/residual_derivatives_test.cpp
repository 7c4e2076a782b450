// The residuals' derivatives by their own recursion against central differences of the
// residuals that evaluate gives, in long double, for every kind of slot: AR and MA
// coefficients (fewer and more MA lags than AR, so that the residuals run ahead of the
// observations), the mean, the trend's two terms, and an MA order past the compiled ones.
#include "models.h"
#include "series.h"

#include "analysis/choice/residual_derivatives.h"
#include "model/evaluation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    struct derivative_case
    {
        model_spec m;
        std::vector<double> x;
    };

    model_spec with_trend(int32_t p, int32_t q)
    {
        model_spec m = analysis_test::arma(p, q, true);
        m.drift = true;
        m.quadratic = true;
        return m;
    }

    std::vector<double> residuals(const model_spec& m, const std::vector<double>& y,
                                  const std::vector<double>& x)
    {
        std::vector<double> e(static_cast<size_t>(armafit::residual_count(m.p, m.q,
                                                                           static_cast<int64_t>(y.size()))));
        armafit::evaluate(m.p, m.q, y.data(), static_cast<int64_t>(y.size()),
                          model_coefficients(m, x.data()), e.data());
        return e;
    }

    TEST(residual_derivatives, equal_central_differences_of_the_residuals)
    {
        const int64_t n = 60;
        std::vector<double> y = analysis_test::arma11(analysis_test::lcg(static_cast<int>(n), 3), 0.5, 0.4, 2.0);
        for (int64_t s = 0; s < n; ++s)
            y[static_cast<size_t>(s)] = y[static_cast<size_t>(s)] + 0.01 * static_cast<double>(s);
        const derivative_case cases[] = {
            {analysis_test::arma(2, 1, true), {0.4, -0.2, 0.3, 1.9}},
            {analysis_test::arma(0, 3, false), {0.5, -0.3, 0.2}},
            {analysis_test::arma(3, 0, true), {0.3, 0.2, -0.1, 2.1}},
            {with_trend(1, 2), {0.6, 0.3, -0.2, 1.5, 0.02, -0.0001}},
            {analysis_test::arma(1, 6, true), {0.2, 0.3, -0.2, 0.1, 0.1, -0.05, 0.05, 2.0}},
        };
        for (const derivative_case& c : cases)
        {
            const std::string name = model_name(c.m);
            const size_t k = c.x.size();
            ASSERT_EQ(k, static_cast<size_t>(free_parameters(c.m))) << name;
            const std::vector<double> e = residuals(c.m, y, c.x);
            // NaN where nothing is written, so that a row left out is seen.
            std::vector<double> J(static_cast<size_t>(n) * k, std::nan(""));
            residual_derivatives(c.m, y.data(), n, c.x, e.data(), J.data());
            const size_t M = static_cast<size_t>(armafit::residual_offset(c.m.p, c.m.q));
            for (size_t i = 0; i < k; ++i)
            {
                // A step of 1e-6: truncation near 1e-12 of the residuals' curvature, rounding
                // near 1e-10 of their size.
                const double h = 1e-6 * std::fmax(1.0, std::fabs(c.x[i]));
                std::vector<double> up = c.x, down = c.x;
                up[i] = c.x[i] + h;
                down[i] = c.x[i] - h;
                const std::vector<double> e_up = residuals(c.m, y, up), e_down = residuals(c.m, y, down);
                for (size_t r = 0; r < static_cast<size_t>(n); ++r)
                {
                    const long double want = (static_cast<long double>(e_up[M + r]) - e_down[M + r]) /
                                             (static_cast<long double>(up[i]) - down[i]);
                    const double got = J[i * static_cast<size_t>(n) + r];
                    EXPECT_NEAR(got, static_cast<double>(want), 1e-6 * (1.0 + std::fabs(got)))
                        << name << ", slot " << i << ", row " << r;
                }
            }
        }
    }
}
