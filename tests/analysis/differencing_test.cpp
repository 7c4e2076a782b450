// Differencing and its inverse, and the round trip through a fit on series whose future is
// known exactly.
#include "analysis/analyse_series.h"
#include "analysis/differencing.h"

#include <gtest/gtest.h>

#include <vector>

using namespace armafit::analysis;

namespace
{
    const std::vector<double> squares{1, 4, 9, 16, 25};

    TEST(difference, once_and_twice)
    {
        EXPECT_EQ(difference(squares.data(), 5, 0), squares);
        EXPECT_EQ(difference(squares.data(), 5, 1), (std::vector<double>{3, 5, 7, 9}));
        EXPECT_EQ(difference(squares.data(), 5, 2), (std::vector<double>{2, 2, 2}));
    }

    TEST(integrate, undoes_the_differencing_of_the_next_squares)
    {
        EXPECT_EQ(integrate({11, 13}, squares.data(), 5, 1), (std::vector<double>{36, 49}));
        EXPECT_EQ(integrate({2, 2, 2}, squares.data(), 5, 2), (std::vector<double>{36, 49, 64}));
        EXPECT_EQ(integrate({7.5}, squares.data(), 5, 0), (std::vector<double>{7.5}));
    }

    TEST(differenced_fit, forecasts_a_pure_linear_trend_exactly)
    {
        // y = 5 + 3 t: twice differenced it is all zero, so ARIMA(0,2,0) without terms has
        // nothing to fit, every residual is 0, and the future is 5 + 3 t again.
        std::vector<double> y;
        for (int t = 0; t < 20; ++t)
            y.push_back(5.0 + 3.0 * t);
        analysis_request r;
        r.diff = 2;
        r.horizon = 4;
        const analysis_result a = analyse_series(y, r);
        EXPECT_EQ(a.fitted_n, 18);
        EXPECT_EQ(a.forecast, (std::vector<double>{65, 68, 71, 74}));
        EXPECT_EQ(a.fit.sigma, 0.0);
        EXPECT_EQ(a.intervals[1].lower, a.forecast);
        // psi of ARIMA(0,2,0): 1, 2, 3, 4.
        EXPECT_EQ(a.psi, (std::vector<double>{1, 2, 3, 4}));
    }

    TEST(differenced_fit, of_a_linear_trend_with_its_slope_as_the_mean)
    {
        // Once differenced, y = 2 + 0.75 t is the constant 0.75: the mean term fits it and
        // the forecasts continue the line.
        std::vector<double> y;
        for (int t = 0; t < 30; ++t)
            y.push_back(2.0 + 0.75 * t);
        analysis_request r;
        r.diff = 1;
        r.model.mean = true;
        r.horizon = 3;
        const analysis_result a = analyse_series(y, r);
        // The single-variable search stops within its tolerance of 1e-8.
        EXPECT_NEAR(a.fit.params[0], 0.75, 1e-8);
        for (int h = 0; h < 3; ++h)
            EXPECT_NEAR(a.forecast[static_cast<size_t>(h)], 2.0 + 0.75 * (30 + h), 1e-7);
    }
}
