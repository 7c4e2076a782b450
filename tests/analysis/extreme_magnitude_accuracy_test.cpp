// The accuracy measures of series near the ends of the doubles' range: scored at the
// series' power-of-two scale, no square or sum over- or underflows, and at an ordinary
// magnitude the bits are those of the unscaled formulas.
#include "analysis/accuracy/accuracy_summary.h"
#include "analysis/accuracy/backtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace armafit::analysis;

namespace
{
    bool same_bits(double a, double b)
    {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }

#define EXPECT_SAME_BITS(a, b) EXPECT_TRUE(same_bits((a), (b))) << #a << " = " << (a) << ", not " << (b)

    // Five values to train on, whose naive errors are all 2, and three held out. ARIMA(0,1,0)
    // without terms forecasts the last training value, 6, so the errors are -4, 4, -2:
    //   mae   (4 + 4 + 2) / 3               rmse  sqrt((16 + 16 + 4) / 3) = sqrt(12)
    //   bias  (-4 + 4 - 2) / 3              mase  (4/2 + 4/2 + 2/2) / 3 = 5 / 3
    //   mape  (400/2 + 400/10 + 200/4) / 3 = 290 / 3
    //   smape (800/8 + 800/16 + 400/10) / 3 = 190 / 3
    // Every sum is exact, so each measure is one rounding of these; times 2^k, the unit
    // measures are 2^k times that rounding and the ratios the same.
    const std::vector<double> values{2, 4, 2, 4, 6, 2, 10, 4};

    struct magnitude_case
    {
        const char* name;
        int k; // the series is values * 2^k
    };

    void PrintTo(const magnitude_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    std::vector<double> times_power(const std::vector<double>& v, int k)
    {
        std::vector<double> y;
        for (double x : v)
            y.push_back(std::ldexp(x, k));
        return y;
    }

    backtest_result holdout_of(const std::vector<double>& y, const std::vector<double>& levels)
    {
        analysis_request r;
        r.diff = 1;
        r.model.mean = false;
        r.levels = levels;
        return backtest(y.data(), static_cast<int64_t>(y.size()), r, plan_for(r, 3, 1, 1));
    }

    class extreme_magnitude : public testing::TestWithParam<magnitude_case>
    {
    };

    TEST_P(extreme_magnitude, point_measures_are_the_hand_worked_ones_scaled)
    {
        const int k = GetParam().k;
        const backtest_result b = holdout_of(times_power(values, k), {});
        ASSERT_EQ(b.origins.size(), 1u);
        for (double f : b.origins[0].analysis.forecast)
            EXPECT_SAME_BITS(f, std::ldexp(6.0, k));
        EXPECT_SAME_BITS(b.origins[0].scale, std::ldexp(2.0, k));
        const accuracy_measures& m = b.pooled;
        EXPECT_EQ(m.count, 3);
        EXPECT_SAME_BITS(m.mae, std::ldexp(10.0 / 3.0, k));
        EXPECT_SAME_BITS(m.rmse, std::ldexp(std::sqrt(12.0), k));
        EXPECT_SAME_BITS(m.bias, std::ldexp(-2.0 / 3.0, k));
        EXPECT_SAME_BITS(m.mase, 5.0 / 3.0);
        EXPECT_SAME_BITS(m.mape, 290.0 / 3.0);
        EXPECT_SAME_BITS(m.smape, 190.0 / 3.0);
        // h = 2 alone: the error 4 against the actual 10.
        const accuracy_measures& h2 = b.by_horizon[1];
        EXPECT_SAME_BITS(h2.rmse, std::ldexp(4.0, k));
        EXPECT_SAME_BITS(h2.smape, 50.0);
    }

    TEST_P(extreme_magnitude, interval_scores_scale_with_the_series_and_coverage_does_not)
    {
        // The bounds of values * 2^k are those of values times 2^k (the fit is scaled
        // exactly), so each interval score is 2^k that of values and each coverage the same.
        const int k = GetParam().k;
        const backtest_result plain = holdout_of(values, {80.0, 95.0});
        const backtest_result scaled = holdout_of(times_power(values, k), {80.0, 95.0});
        for (size_t l = 0; l < 2; ++l)
        {
            const interval_band& a = plain.origins[0].analysis.intervals[l];
            const interval_band& b = scaled.origins[0].analysis.intervals[l];
            for (size_t h = 0; h < 3; ++h)
            {
                EXPECT_SAME_BITS(b.lower[h], std::ldexp(a.lower[h], k));
                EXPECT_SAME_BITS(b.upper[h], std::ldexp(a.upper[h], k));
            }
            EXPECT_EQ(scaled.pooled.intervals[l].covered, plain.pooled.intervals[l].covered);
            EXPECT_SAME_BITS(scaled.pooled.intervals[l].coverage, plain.pooled.intervals[l].coverage);
            EXPECT_SAME_BITS(scaled.pooled.intervals[l].winkler,
                             std::ldexp(plain.pooled.intervals[l].winkler, k));
        }
    }

    INSTANTIATE_TEST_SUITE_P(
        scales, extreme_magnitude,
        testing::Values(magnitude_case{"plain", 0},
                        // 2^-997 is about 7.5e-301: the squared errors, near 1e-600, are 0.
                        magnitude_case{"near_1e_minus_300", -997},
                        // 2^997 is about 1.3e300: the squared errors, near 1e600, are inf.
                        magnitude_case{"near_1e300", 997},
                        // 10 * 2^1020 is finite, |10 + 6| * 2^1020 = 2^1024 is not: sMAPE's
                        // denominator and the interval scores' sums overflow too.
                        magnitude_case{"near_the_largest", 1020},
                        // 2 * 2^-1018 is still normal; its square and a third of it are not.
                        magnitude_case{"near_the_smallest_normal", -1018}),
        [](const testing::TestParamInfo<magnitude_case>& i) { return std::string(i.param.name); });

    accuracy_measures with_mae(double mae)
    {
        accuracy_measures m;
        m.count = 1;
        m.mae = m.rmse = m.smape = m.mape = m.mase = m.bias = mae;
        return m;
    }

    TEST(accuracy_summary, means_and_medians_of_measures_near_the_largest_double)
    {
        // 1.5, 1.25, 1.75, 1.0 times 2^1023: every sum of them overflows, while the mean,
        // 5.5 / 4, and the median, (1.25 + 1.5) / 2, are 1.375 2^1023, exactly.
        const double big = std::ldexp(1.0, 1023);
        const accuracy_summary s =
            summarise_accuracy({with_mae(1.5 * big), with_mae(1.25 * big), with_mae(1.75 * big),
                                with_mae(1.0 * big)},
                               {});
        EXPECT_SAME_BITS(s.mae.mean, 1.375 * big);
        EXPECT_SAME_BITS(s.mae.median, 1.375 * big);
        EXPECT_SAME_BITS(s.bias.mean, 1.375 * big);
        // Three of them: the mean 4.5 / 3 = 1.5 and the median the middle value.
        const accuracy_summary t = summarise_accuracy(
            {with_mae(1.5 * big), with_mae(1.25 * big), with_mae(1.75 * big)}, {});
        EXPECT_SAME_BITS(t.rmse.mean, 1.5 * big);
        EXPECT_SAME_BITS(t.rmse.median, 1.5 * big);
    }

    TEST(accuracy_summary, means_of_ordinary_measures_are_the_plain_sums)
    {
        // 0.1 + 0.2 + 0.3 in that order is 0.6000000000000001 in doubles; divided by 3,
        // 0.20000000000000004: the order of the sum is kept, the scale changes no bit.
        const accuracy_summary s =
            summarise_accuracy({with_mae(0.1), with_mae(0.2), with_mae(0.3)}, {});
        EXPECT_SAME_BITS(s.mae.mean, (0.1 + 0.2 + 0.3) / 3.0);
        EXPECT_SAME_BITS(s.mae.mean, 0.20000000000000004);
        EXPECT_SAME_BITS(s.mae.median, 0.2);
    }
}
