// The least-squares step's normal equations: every entry J^T J and J^T e asks for, from a
// column-major J, for the widths the compiler sees and the widths it does not, each sum
// in ascending row order.
#include "analysis/choice/normal_equations.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
    using armafit::analysis::normal_equations;

    class normal_equations_width : public ::testing::TestWithParam<size_t>
    {
    };

    // Small integers, so that every sum is exact and the expected values, summed in int64
    // here, are the only right answer whatever the order.
    TEST_P(normal_equations_width, every_entry_of_an_integer_matrix)
    {
        const size_t k = GetParam(), rows = 13;
        std::vector<double> J(rows * k), e(rows);
        std::vector<int64_t> Ji(rows * k), ei(rows);
        for (size_t r = 0; r < rows; ++r)
        {
            ei[r] = static_cast<int64_t>(r % 5) - 2;
            e[r] = static_cast<double>(ei[r]);
            for (size_t i = 0; i < k; ++i)
            {
                Ji[i * rows + r] = static_cast<int64_t>(((r + 1) * (i + 2) + i) % 7) - 3;
                J[i * rows + r] = static_cast<double>(Ji[i * rows + r]);
            }
        }
        std::vector<double> products(k * k, 99.0), gradient(k, 99.0);
        normal_equations(J.data(), e.data(), rows, k, products.data(), gradient.data());
        for (size_t i = 0; i < k; ++i)
        {
            int64_t g = 0;
            for (size_t r = 0; r < rows; ++r)
                g += Ji[i * rows + r] * ei[r];
            EXPECT_EQ(gradient[i], static_cast<double>(g)) << "gradient " << i;
            for (size_t j = 0; j < k; ++j)
            {
                int64_t p = 0;
                for (size_t r = 0; r < rows && j <= i; ++r)
                    p += Ji[i * rows + r] * Ji[j * rows + r];
                EXPECT_EQ(products[i * k + j], static_cast<double>(p)) << i << ", " << j;
            }
        }
    }

    // A sum in ascending rows where any other order gives another double: the terms
    // 1, 1e16, -1e16 give (1 + 1e16) - 1e16 = 0, since 1e16 + 1 rounds to 1e16, and
    // 1, 1, 1e16 give 2 + 1e16 exactly, where 1e16 first would lose both ones.
    TEST_P(normal_equations_width, sums_run_in_ascending_row_order)
    {
        const size_t k = GetParam(), rows = 3;
        const auto last_column = [&](const std::vector<double>& values, const std::vector<double>& e,
                                     std::vector<double>& products, std::vector<double>& gradient) {
            std::vector<double> J(rows * k, 0.0);
            for (size_t r = 0; r < rows; ++r)
                J[(k - 1) * rows + r] = values[r];
            products.assign(k * k, 0.0);
            gradient.assign(k, 0.0);
            normal_equations(J.data(), e.data(), rows, k, products.data(), gradient.data());
        };
        std::vector<double> products, gradient;
        last_column({1.0, 1e8, 1e8}, {1.0, 1e8, -1e8}, products, gradient);
        EXPECT_EQ(gradient[k - 1], 0.0);
        last_column({1.0, 1.0, 1e8}, {0.0, 0.0, 0.0}, products, gradient);
        EXPECT_EQ(products[(k - 1) * k + (k - 1)], 10000000000000002.0);
    }

    INSTANTIATE_TEST_SUITE_P(widths, normal_equations_width,
                             ::testing::Values(size_t{1}, size_t{3}, size_t{8}, size_t{9},
                                               size_t{11}));

    TEST(normal_equations, no_rows_give_zeros)
    {
        std::vector<double> products(4, 5.0), gradient(2, 5.0);
        normal_equations(nullptr, nullptr, 0, 2, products.data(), gradient.data());
        for (double v : products)
            EXPECT_EQ(v, 0.0);
        for (double v : gradient)
            EXPECT_EQ(v, 0.0);
    }
}
