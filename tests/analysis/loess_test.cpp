// The loess smoother at single points against exact rational fits worked with Python's
// fractions (the weighted least-squares line or mean over the span nearest positions, the
// tricube of distance over the farthest's, that distance stretched by span / m beyond m),
// printed as the nearest double: a dozen roundings leave them within 1e-15 relative.
#include "analysis/seasonal/loess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    const std::vector<double> squares{0, 1, 4, 9, 16};
    const std::vector<double> short_squares{0, 1, 4};

    struct loess_case
    {
        const char* name;
        const std::vector<double>* v;
        int64_t span;
        int32_t degree;
        std::vector<double> robustness; // empty: none
        int64_t x;
        double fit;
    };

    class loess_fit : public testing::TestWithParam<loess_case>
    {
    };

    TEST_P(loess_fit, matches_the_exact_fit)
    {
        const loess_case& c = GetParam();
        const int64_t m = static_cast<int64_t>(c.v->size());
        double fit = 0.0;
        ASSERT_TRUE(loess_at(c.v->data(), m, c.span, c.degree,
                             c.robustness.empty() ? nullptr : c.robustness.data(), c.x, fit));
        EXPECT_NEAR(fit, c.fit, 1e-15 * std::fmax(1.0, std::fabs(c.fit)));
    }

    INSTANTIATE_TEST_SUITE_P(
        points, loess_fit,
        testing::Values(
            // 2739/599: weights 0.875^3 at distance 1, 0 at 2.
            loess_case{"centre_mean", &squares, 5, 0, {}, 2, 4.5726210350584306},
            loess_case{"centre_line_is_the_mean", &squares, 5, 1, {}, 2, 4.5726210350584306},
            // Two positive weights: the line through (0, 0) and (1, 1), at 0 and at -1.
            loess_case{"first_point", &squares, 3, 1, {}, 0, 0.0},
            loess_case{"one_step_before", &squares, 3, 1, {}, -1, -1.0},
            loess_case{"last_point", &squares, 5, 1, {}, 4, 15.379726882540405},
            loess_case{"one_step_after", &squares, 5, 1, {}, 5, 21.158646162603688},
            loess_case{"first_point_mean", &squares, 5, 0, {}, 0, 1.9071960566584514},
            // The centre's robustness weight 0 leaves the line through (1, 1) and (3, 9).
            loess_case{"robustness_multiplies", &squares, 5, 1, {1, 1, 0, 1, 1}, 2, 5.0},
            // Span 6 over 3 values: the farthest distance 2 stretched to 4 (942/599 at 1,
            // 952511/687807 at 0 where distance 2 keeps weight (1 - 1/8)^3).
            loess_case{"wide_span_centre", &short_squares, 6, 0, {}, 1, 1.5726210350584306},
            loess_case{"wide_span_end", &short_squares, 6, 0, {}, 0, 1.384852146023521},
            loess_case{"wide_span_one_step_after", &short_squares, 6, 1, {}, 3, 5.7782294253850059}),
        [](const testing::TestParamInfo<loess_case>& info) { return info.param.name; });

    // With every weight of the neighbourhood 0 there is no fit: loess_at says so and leaves
    // its output alone, and the smooth keeps the value itself there.
    TEST(loess_without_weight, keeps_the_value)
    {
        const std::vector<double> robustness{1, 0, 0, 0, 1};
        double fit = -7.0;
        EXPECT_FALSE(loess_at(squares.data(), 5, 3, 1, robustness.data(), 2, fit));
        EXPECT_EQ(fit, -7.0);
        std::vector<double> out(5);
        loess_smooth(squares.data(), 5, 3, 1, robustness.data(), out.data());
        EXPECT_EQ(out[2], 4.0);
    }
}

namespace
{
    // A row of the smoother must be what smoothing each unit vector gives at x, to the bit:
    // the reused-season variance adds its squares and the intervals' bits follow them.
    TEST(LoessRow, IsTheFitOfEachUnitVectorBitForBit)
    {
        const struct
        {
            int64_t m, span;
        } shapes[] = {{1, 2}, {2, 2}, {5, 3}, {7, 7}, {9, 4}, {12, 13}, {30, 11}, {40, 61},
                      {200, 57}};
        int64_t rows = 0;
        for (const auto& s : shapes)
            for (int32_t degree = 0; degree <= 1; ++degree)
                for (int64_t x = 0; x < s.m; ++x)
                {
                    int64_t first = -1;
                    std::vector<double> row;
                    const bool fitted = loess_row(s.m, s.span, degree, x, first, row);
                    std::vector<double> unit(static_cast<size_t>(s.m), 0.0);
                    for (int64_t i = 0; i < s.m; ++i)
                    {
                        unit[static_cast<size_t>(i)] = 1.0;
                        double expected = 0.0;
                        const bool ok = loess_at(unit.data(), s.m, s.span, degree, nullptr, x,
                                                 expected);
                        unit[static_cast<size_t>(i)] = 0.0;
                        // A neighbourhood of no weight (one position) fails alike.
                        ASSERT_EQ(ok, fitted);
                        if (!ok)
                            continue;
                        const bool inside = i >= first && i < first + static_cast<int64_t>(row.size());
                        const double got = inside ? row[static_cast<size_t>(i - first)] : 0.0;
                        // Compared as bit patterns less the sign of a zero, which squares lose.
                        EXPECT_EQ(got == 0.0 ? 0.0 : got, expected == 0.0 ? 0.0 : expected)
                            << "m " << s.m << " span " << s.span << " degree " << degree << " x "
                            << x << " i " << i;
                        if (got != 0.0)
                        {
                            EXPECT_EQ(std::signbit(got), std::signbit(expected));
                        }
                    }
                    ++rows;
                }
        EXPECT_GT(rows, 600);
    }
}
