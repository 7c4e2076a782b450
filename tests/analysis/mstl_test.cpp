// The decomposition with several seasonal periods: its components add back to the series,
// one period is stl itself, several periods follow the iteration over stl written out here
// step by step, short periods are kept and long ones dropped, and the options it refuses.
// Its agreement with R's forecast::mstl is mstl_against_r.py's.
#include "analysis/analysis_error.h"
#include "analysis/seasonal/mstl.h"
#include "analysis/seasonal/stl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    // A line, a quarterly and a yearly pattern on monthly data, and uniform noise on [-1, 1)
    // from mt19937, which the standard fixes exactly.
    std::vector<double> make_series(int64_t n)
    {
        const double quarterly[] = {2, -1, 0.5, -1.5};
        const double yearly[] = {3, -1, 4, 1, -5, 9, -2, 6, -5, 3, -5, -8};
        std::mt19937 g(20270103);
        std::vector<double> y;
        for (int64_t t = 0; t < n; ++t)
        {
            const double e = 2.0 * (static_cast<double>(g()) / 4294967296.0) - 1.0;
            y.push_back(20.0 + 0.3 * static_cast<double>(t) + quarterly[t % 4] + yearly[t % 12] + e);
        }
        return y;
    }

    stl_options stl_with(int32_t period, int32_t seasonal)
    {
        stl_options o;
        o.period = period;
        o.seasonal = seasonal;
        o.seasonal_degree = 0;
        return o;
    }

    mstl_options mstl_with(std::vector<int32_t> periods, std::vector<int32_t> seasonal, int32_t iterate)
    {
        mstl_options o;
        o.periods = std::move(periods);
        o.seasonal = std::move(seasonal);
        o.iterate = iterate;
        return o;
    }

    void expect_same(const std::vector<double>& a, const std::vector<double>& b, const char* what)
    {
        ASSERT_EQ(a.size(), b.size()) << what;
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_EQ(a[i], b[i]) << what << " at " << i;
    }

    // The iteration written out by hand over stl: the season of each period in turn is the stl
    // season of y less every other season as last estimated, that difference kept running.
    struct by_hand
    {
        std::vector<std::vector<double>> seasonal;
        std::vector<double> trend, remainder;
    };

    by_hand iterate_by_hand(const std::vector<double>& y, const std::vector<int32_t>& periods,
                            const std::vector<int32_t>& spans, int32_t iterate)
    {
        const size_t n = y.size();
        by_hand h;
        h.seasonal.assign(periods.size(), std::vector<double>(n, 0.0));
        std::vector<double> rest = y;
        for (int32_t pass = 0; pass < iterate; ++pass)
            for (size_t j = 0; j < periods.size(); ++j)
            {
                for (size_t t = 0; t < n; ++t)
                    rest[t] += h.seasonal[j][t];
                const stl_decomposition d = stl(rest.data(), static_cast<int64_t>(n), stl_with(periods[j], spans[j]));
                h.seasonal[j] = d.seasonal;
                h.trend = d.trend;
                for (size_t t = 0; t < n; ++t)
                    rest[t] -= h.seasonal[j][t];
            }
        for (size_t t = 0; t < n; ++t)
        {
            double r = y[t];
            for (size_t j = 0; j < periods.size(); ++j)
                r -= h.seasonal[j][t];
            h.remainder.push_back(r - h.trend[t]);
        }
        return h;
    }

    struct iteration_case
    {
        const char* name;
        int64_t n;
        mstl_options options;
        std::vector<int32_t> sorted_periods, spans; // what the decomposition must use
    };

    class mstl_iteration : public testing::TestWithParam<iteration_case>
    {
    };

    // Both sides do the same arithmetic in the same order over the same stl, so they agree
    // bit for bit; a season left out of the running difference, a period out of order or a
    // span given to the wrong period changes every value.
    TEST_P(mstl_iteration, is_stl_of_the_series_less_the_other_seasons_in_turn)
    {
        const iteration_case& c = GetParam();
        const std::vector<double> y = make_series(c.n);
        const mstl_decomposition d = mstl(y.data(), c.n, c.options);
        EXPECT_EQ(d.periods, c.sorted_periods);
        const by_hand h = iterate_by_hand(y, c.sorted_periods, c.spans, c.options.iterate);
        ASSERT_EQ(d.seasonal.size(), h.seasonal.size());
        for (size_t j = 0; j < h.seasonal.size(); ++j)
            expect_same(d.seasonal[j], h.seasonal[j], "seasonal");
        expect_same(d.trend, h.trend, "trend");
        expect_same(d.remainder, h.remainder, "remainder");
    }

    INSTANTIATE_TEST_SUITE_P(
        periods, mstl_iteration,
        testing::Values(
            iteration_case{"quarterly_and_yearly_default_spans", 60, mstl_with({4, 12}, {}, 2), {4, 12}, {11, 15}},
            iteration_case{"given_out_of_order", 60, mstl_with({12, 4}, {}, 2), {4, 12}, {11, 15}},
            iteration_case{"one_span_for_all", 60, mstl_with({12, 4}, {9}, 2), {4, 12}, {9, 9}},
            iteration_case{"a_span_each", 60, mstl_with({12, 4}, {13, 7}, 2), {4, 12}, {13, 7}},
            iteration_case{"one_iteration", 60, mstl_with({4, 12}, {}, 1), {4, 12}, {11, 15}},
            iteration_case{"three_iterations", 60, mstl_with({4, 12}, {}, 3), {4, 12}, {11, 15}},
            iteration_case{"three_periods", 120, mstl_with({12, 3, 6}, {}, 2), {3, 6, 12}, {11, 15, 19}},
            // 2 x 30 = 60 observations are not more than two cycles; 2 x 29 = 58 are.
            iteration_case{"two_cycles_exactly_dropped", 60, mstl_with({30, 4, 12}, {}, 2), {4, 12}, {11, 15}},
            iteration_case{"just_over_two_cycles_kept", 59, mstl_with({29, 4}, {}, 2), {4, 29}, {11, 15}}),
        [](const testing::TestParamInfo<iteration_case>& info) { return info.param.name; });

    // One period is one stl of y with the first default span, 11, every component bit for bit:
    // a second pass, or a remainder summed in another order, would move the last bits.
    TEST(mstl_single_period, is_stl_itself)
    {
        const std::vector<double> y = make_series(60);
        const stl_decomposition s = stl(y.data(), 60, stl_with(12, 11));
        for (int64_t n_periods_dropped : {0, 1})
        {
            mstl_options o = mstl_with({12}, {}, 2);
            if (n_periods_dropped)
                o.periods.push_back(40); // 80 > 60: dropped, leaving the single period
            const mstl_decomposition d = mstl(y.data(), 60, o);
            ASSERT_EQ(d.seasonal.size(), 1u);
            expect_same(d.seasonal[0], s.seasonal, "seasonal");
            expect_same(d.trend, s.trend, "trend");
            expect_same(d.remainder, s.remainder, "remainder");
        }
    }

    // The remainder is y less the seasons in order less the trend, bit for bit, and the parts
    // then add back to y to within the rounding of the four subtractions and four additions,
    // each at most half an ulp of values below 64 (2^-47 each, so 8 x 2^-47 < 1e-13).
    TEST(mstl_components, add_back_to_the_series)
    {
        const std::vector<double> y = make_series(120);
        const mstl_decomposition d = mstl(y.data(), 120, mstl_with({4, 12, 6}, {}, 2));
        ASSERT_EQ(d.seasonal.size(), 3u);
        for (size_t t = 0; t < y.size(); ++t)
        {
            ASSERT_LT(std::fabs(y[t]), 64.0);
            EXPECT_EQ(d.remainder[t], y[t] - d.seasonal[0][t] - d.seasonal[1][t] - d.seasonal[2][t] - d.trend[t]) << t;
            const double sum = d.seasonal[0][t] + d.seasonal[1][t] + d.seasonal[2][t] + d.trend[t] + d.remainder[t];
            EXPECT_NEAR(sum, y[t], 1e-13) << t;
        }
    }

    struct refusal_case
    {
        const char* name;
        int64_t n;
        mstl_options options;
        const char* message_part;
    };

    class mstl_refusal : public testing::TestWithParam<refusal_case>
    {
    };

    TEST_P(mstl_refusal, throws_analysis_error)
    {
        const refusal_case& c = GetParam();
        std::vector<double> y = make_series(c.n);
        if (std::string(c.name) == "value_not_finite")
            y[7] = std::numeric_limits<double>::quiet_NaN();
        try
        {
            mstl(y.data(), c.n, c.options);
            FAIL() << "no error";
        }
        catch (const analysis_error& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
    }

    INSTANTIATE_TEST_SUITE_P(
        options, mstl_refusal,
        testing::Values(refusal_case{"no_periods", 60, mstl_with({}, {}, 2), "at least one period"},
                        refusal_case{"period_one", 60, mstl_with({4, 1}, {}, 2), "at least 2, not 1"},
                        refusal_case{"period_zero", 60, mstl_with({0}, {}, 2), "at least 2, not 0"},
                        refusal_case{"no_iteration", 60, mstl_with({4, 12}, {}, 0), "at least 1 iteration"},
                        refusal_case{"two_cycles_of_the_only_period", 24, mstl_with({12}, {}, 2), "fewer than two full cycles"},
                        refusal_case{"too_short_for_any", 10, mstl_with({12, 5}, {}, 2), "fewer than two full cycles"},
                        refusal_case{"too_few_spans", 120, mstl_with({3, 4, 12}, {11, 15}, 2), "3 periods but 2"},
                        refusal_case{"even_span", 60, mstl_with({4, 12}, {8}, 2), "seasonal span must be odd"},
                        refusal_case{"value_not_finite", 60, mstl_with({4, 12}, {}, 2), "observation 8"}),
        [](const testing::TestParamInfo<refusal_case>& info) { return info.param.name; });
}
