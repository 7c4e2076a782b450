// Forecasts of a finished analysis, without fitting again, against the forecasts that the
// pipeline makes in the same run: the same bits, for every kind of model.
#include "analysis/forecast_fit.h"

#include "series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    using namespace armafit::analysis;

    // Comparing the bytes is stricter than ==: 0.0 and -0.0 differ here, while a NaN matches a NaN
    // with the same bits.
    bool same_bits(double a, double b)
    {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }

    void expect_same(const std::vector<double>& got, const std::vector<double>& want)
    {
        // A length mismatch ends this helper before the loop can index past the shorter vector;
        // the calling test still goes on to its next check.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_TRUE(same_bits(got[i], want[i])) << i << ": " << got[i] << " vs " << want[i];
    }

    struct forecast_case
    {
        std::string name;
        analysis_request request;
    };

    // With select set, p and q also become the search limits, so request_of(2, 0, 2, true, false,
    // true) gives max_p = 2 and max_q = 2; otherwise both limits are 0.
    analysis_request request_of(int p, int d, int q, bool mean, bool drift, bool select = false)
    {
        analysis_request r;
        r.model.p = p;
        r.model.q = q;
        r.model.mean = mean;
        r.model.drift = drift;
        r.diff = d;
        r.select = select;
        r.max_p = select ? p : 0;
        r.max_q = select ? q : 0;
        return r;
    }

    class forecast_fit_test : public testing::TestWithParam<forecast_case> {};

    TEST_P(forecast_fit_test, EqualsThePipelinesForecasts)
    {
        std::vector<double> y = analysis_test::arma11(analysis_test::lcg(300, 11), 0.6, 0.3, 5.0);
        // The ramp runs from 0 at t = 0 to 0.02 * 299 = 5.98 at the last value.
        for (size_t t = 0; t < y.size(); ++t)
            y[t] += 0.02 * static_cast<double>(t);   // a trend, for drift and differencing
        analysis_request with = GetParam().request;
        with.horizon = 9;
        with.levels = {50.0, 80.0, 99.0};
        const analysis_result direct = analyse_series(y, with);

        // Starts again from the parameter, not from with, so the horizon of 9 and the three levels
        // reach only forecast_analysis. The residuals are kept because that call gets nothing but
        // this result and y to work from.
        analysis_request without = GetParam().request;
        without.keep_residuals = true;
        const analysis_result kept = analyse_series(y, without);
        const forecast_block later = forecast_analysis(kept, y.data(), 9, with.levels);

        expect_same(later.forecast, direct.forecast);
        expect_same(later.psi, direct.psi);
        // Must hold before the loop below indexes the three bands, one for each entry in
        // with.levels.
        ASSERT_EQ(later.intervals.size(), 3u);
        for (size_t b = 0; b < 3; ++b)
        {
            EXPECT_EQ(later.intervals[b].level, direct.intervals[b].level);
            expect_same(later.intervals[b].lower, direct.intervals[b].lower);
            expect_same(later.intervals[b].upper, direct.intervals[b].upper);
        }
    }

    // The case names become part of the test names, so each must be unique and use only letters,
    // digits and underscores.
    INSTANTIATE_TEST_SUITE_P(
        models, forecast_fit_test,
        testing::Values(forecast_case{"arma11_mean", request_of(1, 0, 1, true, false)},
                        forecast_case{"ar2_drift", request_of(2, 0, 0, true, true)},
                        forecast_case{"ma2_no_terms", request_of(0, 0, 2, false, false)},
                        forecast_case{"arima011", request_of(0, 1, 1, true, false)},
                        forecast_case{"arima120", request_of(1, 2, 0, false, false)},
                        forecast_case{"mean_only", request_of(0, 0, 0, true, false)},
                        forecast_case{"selected_up_to_2_2", request_of(2, 0, 2, true, false, true)}),
        [](const testing::TestParamInfo<forecast_case>& info) { return info.param.name; });
}
