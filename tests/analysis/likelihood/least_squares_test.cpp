// least_squares against a plain Householder solution written column after column, bit for
// bit: the reflections may be applied to several columns at once, but each column's sums
// must keep their ascending order.
#include "gaussian_series.h"
#include "../../bit_pattern.h"

#include "analysis/likelihood/least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace armafit::analysis;
using armafit_test::bits;

namespace
{
    // Householder's reduction one column at a time, every sum in ascending rows, then back
    // substitution: beta and the residual. A column-major N x m, full rank.
    void plain_householder(std::vector<double> A, std::vector<double> y, int64_t N, int64_t m,
                           std::vector<double>& beta, double& residual)
    {
        const auto a = [&A, N](int64_t i, int64_t j) -> double& { return A[static_cast<size_t>(j * N + i)]; };
        std::vector<double> R(static_cast<size_t>(m * m), 0.0);
        for (int64_t j = 0; j < m; ++j)
        {
            double sum = 0.0;
            for (int64_t i = j; i < N; ++i)
                sum += a(i, j) * a(i, j);
            const double norm = std::sqrt(sum);
            const double alpha = a(j, j) >= 0.0 ? -norm : norm;
            const double v_j = a(j, j) - alpha;
            double vtv = v_j * v_j;
            for (int64_t i = j + 1; i < N; ++i)
                vtv += a(i, j) * a(i, j);
            for (int64_t c = j + 1; c <= m; ++c)
            {
                double* col = c < m ? &a(0, c) : y.data();
                double s = v_j * col[j];
                for (int64_t i = j + 1; i < N; ++i)
                    s += a(i, j) * col[i];
                const double f = 2.0 * s / vtv;
                col[j] -= f * v_j;
                for (int64_t i = j + 1; i < N; ++i)
                    col[i] -= f * a(i, j);
            }
            R[static_cast<size_t>(j * m + j)] = alpha;
            for (int64_t c = j + 1; c < m; ++c)
                R[static_cast<size_t>(j * m + c)] = a(j, c);
        }
        beta.assign(static_cast<size_t>(m), 0.0);
        for (int64_t j = m - 1; j >= 0; --j)
        {
            double v = y[static_cast<size_t>(j)];
            for (int64_t k = j + 1; k < m; ++k)
                v -= R[static_cast<size_t>(j * m + k)] * beta[static_cast<size_t>(k)];
            beta[static_cast<size_t>(j)] = v / R[static_cast<size_t>(j * m + j)];
        }
        residual = 0.0;
        for (int64_t i = m; i < N; ++i)
            residual += y[static_cast<size_t>(i)] * y[static_cast<size_t>(i)];
    }

    class least_squares_columns : public ::testing::TestWithParam<int64_t>
    {
    };

    // m from 1 to 21, so that the columns left after each step fall in every mix of
    // blocks of eight, four, two and one.
    TEST_P(least_squares_columns, have_the_bits_of_one_column_at_a_time)
    {
        const int64_t m = GetParam(), N = 97;
        const std::vector<double> A = likelihood_test::normals(N * m, 31 + static_cast<uint64_t>(m));
        const std::vector<double> y = likelihood_test::normals(N, 7);
        std::vector<double> beta;
        double residual = 0.0;
        plain_householder(A, y, N, m, beta, residual);
        const least_squares_solution s = least_squares(A, y, N, m);
        ASSERT_EQ(s.deficient, -1);
        ASSERT_EQ(s.beta.size(), beta.size());
        for (size_t j = 0; j < beta.size(); ++j)
            EXPECT_EQ(bits(s.beta[j]), bits(beta[j])) << "beta " << j;
        EXPECT_EQ(bits(s.residual), bits(residual));
    }

    INSTANTIATE_TEST_SUITE_P(widths, least_squares_columns, ::testing::Range<int64_t>(1, 22));
}
