// A training part whose naive forecast errs nowhere gives MASE a scale of 0: the backtest
// says so in a warning of its own kind on that origin, and leaves MASE infinite or NaN.
#include "analysis/accuracy/backtest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

using namespace armafit::analysis;

namespace
{
    struct scale_case
    {
        const char* name;
        std::vector<double> y;
        int32_t period;
        estimation_method method;
        int64_t origins;
        std::vector<std::string> warned; // per origin: the MASE warning, or "" for none
        std::vector<double> pooled_mase; // by hand where given (NaN for 0 / 0)
    };

    void PrintTo(const scale_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    const std::string all_zero = "MASE is undefined: the in-sample errors of the naive forecast "
                                 "(lag 1) on the training part are all 0, so its scale is 0";
    const double nan = std::nan("");

    class undefined_mase : public testing::TestWithParam<scale_case>
    {
    };

    TEST_P(undefined_mase, is_warned_about_on_its_origin)
    {
        const scale_case& c = GetParam();
        analysis_request r;
        r.model.mean = true;
        r.period = c.period;
        r.method = c.method;
        r.levels.clear();
        const backtest_result b = backtest(c.y.data(), static_cast<int64_t>(c.y.size()), r,
                                           plan_for(r, 1, c.origins, 1));
        ASSERT_EQ(b.origins.size(), c.warned.size());
        for (size_t k = 0; k < b.origins.size(); ++k)
        {
            const backtest_origin& o = b.origins[k];
            if (c.warned[k].empty())
                EXPECT_TRUE(o.warnings.empty()) << k;
            else
            {
                ASSERT_EQ(o.warnings.size(), 1u) << k;
                EXPECT_EQ(o.warnings[0].kind, warning_kind::mase_undefined);
                EXPECT_EQ(o.warnings[0].text, c.warned[k]);
            }
        }
        if (!c.pooled_mase.empty())
        {
            if (std::isnan(c.pooled_mase[0]))
                EXPECT_TRUE(std::isnan(b.pooled.mase)) << b.pooled.mase;
            else
                EXPECT_EQ(b.pooled.mase, c.pooled_mase[0]);
        }
    }

    INSTANTIATE_TEST_SUITE_P(
        training_parts, undefined_mase,
        testing::Values(
            // Fitted by its mean, 5, the constant forecasts the held-out 5 exactly: 0 / 0.
            scale_case{"constant_forecast_exactly", {5, 5, 5, 5, 5, 5, 5}, 0, estimation_method::css,
                       1, {all_zero}, {nan}},
            // The held-out 6 is missed by 1: 1 / 0.
            scale_case{"constant_then_a_change", {5, 5, 5, 5, 5, 5, 6}, 0, estimation_method::css,
                       1, {all_zero}, {INFINITY}},
            // A period of 2 repeating exactly: the seasonal naive forecast errs nowhere.
            scale_case{"a_season_repeating_exactly", {1, 3, 1, 3, 1, 3, 1, 3, 1}, 2,
                       estimation_method::css, 1,
                       {"MASE is undefined: the in-sample errors of the naive forecast (lag 2) on "
                        "the training part are all 0, so its scale is 0"},
                       {}},
            // Two origins: the first trains on the constant 4, the second on 4, 4, 4, 4, 4, 8.
            scale_case{"only_the_constant_origin", {4, 4, 4, 4, 4, 8, 9}, 0, estimation_method::css,
                       2, {all_zero, ""}, {}},
            // Every other value a gap: no two values 1 apart are both there.
            scale_case{"every_pair_with_a_gap", {1, nan, 2, nan, 4, nan, 3, nan, 5, nan, 2}, 0,
                       estimation_method::ml, 1,
                       {"MASE is undefined: the naive forecast (lag 1) has no in-sample error on "
                        "the training part, every pair of values 1 apart having a gap"},
                       {}},
            scale_case{"an_ordinary_series", {1, 3, 2, 6, 4, 5, 3}, 0, estimation_method::css, 1,
                       {""}, {}}),
        [](const testing::TestParamInfo<scale_case>& i) { return std::string(i.param.name); });
}
