// Backtests: each origin is the analysis of the truncated series, bit for bit, and the
// scores are those of its forecasts against the values held out.
#include "analysis/accuracy/backtest.h"
#include "analysis/analysis_error.h"
#include "series.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

using namespace armafit::analysis;

namespace
{
    // Compares the bytes, not the values: a NaN matches a NaN of the same pattern, where == would
    // fail, and 0.0 differs from -0.0.
    bool same_bits(double a, double b)
    {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }

    // Checks the lengths first, since the loop indexes b by the size of a. A failed ASSERT_EQ
    // returns from this helper alone; the calling test goes on.
    void expect_same_bits(const std::vector<double>& a, const std::vector<double>& b)
    {
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_TRUE(same_bits(a[i], b[i])) << i << ": " << a[i] << " vs " << b[i];
    }

    // An AR(1) with phi = 0.7 about a mean of 50, from a fixed seed, so every run sees the same
    // values.
    std::vector<double> ar1_series(int n)
    {
        return analysis_test::arma11(analysis_test::lcg(n, 17), 0.7, 0.0, 50.0);
    }

    // The plan's braces read horizon, origins, step, period: {3, 4, 2, 1} forecasts 3 steps from
    // each of 4 origins, 2 observations apart, and scales by the lag-1 naive error.
    struct plan_case
    {
        const char* name;
        analysis_request request;
        backtest_plan plan;
    };

    // The largest candidate is ARMA(2,1) with a mean; the too_short cases below count on that
    // size.
    analysis_request selecting()
    {
        analysis_request r;
        r.select = true;
        r.max_p = 2;
        r.max_q = 1;
        r.model.mean = true;
        return r;
    }

    analysis_request automatic()
    {
        analysis_request r;
        r.automatic = true;
        r.max_order = {2, 2, 2};
        return r;
    }

    analysis_request differenced()
    {
        analysis_request r;
        r.model.p = 1;
        r.diff = 1;
        r.levels = {90.0};
        return r;
    }

    analysis_request seasonally_differenced()
    {
        analysis_request r;
        r.model.p = 1;
        r.period = 4;
        r.seasonal_diff = 1;
        return r;
    }

    analysis_request automatic_season()
    {
        analysis_request r = automatic();
        r.period = 4;
        r.choose_season = true;
        return r;
    }

    // Found by googletest through the argument's namespace, so a failing case is reported by its
    // name instead of a dump of its bytes.
    void PrintTo(const plan_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    class backtest_origins : public ::testing::TestWithParam<plan_case>
    {
    };

    // Repeats each origin by hand, as a plain analysis of a copy that ends where the training part
    // ends. Equality to the last bit shows that no held-out value and no state from an earlier
    // origin leaks into an origin's fit.
    TEST_P(backtest_origins, are_the_analyses_of_the_truncated_series)
    {
        const plan_case& c = GetParam();
        const std::vector<double> y = ar1_series(70);
        const backtest_result b = backtest(y.data(), 70, c.request, c.plan);
        ASSERT_EQ(b.origins.size(), static_cast<size_t>(c.plan.origins));
        for (int64_t k = 0; k < c.plan.origins; ++k)
        {
            const backtest_origin& o = b.origins[static_cast<size_t>(k)];
            // Origins run from the shortest training part to the longest, and the last one leaves
            // exactly one horizon to score. For {3, 4, 2, 1} on 70 values the lengths are 61, 63,
            // 65 and 67.
            EXPECT_EQ(o.train_n, 70 - c.plan.horizon - (c.plan.origins - 1 - k) * c.plan.step);
            // The horizon of a backtest comes from its plan, so the request analysed alone must be
            // given it to forecast as many steps.
            analysis_request alone = c.request;
            alone.horizon = c.plan.horizon;
            const std::vector<double> prefix(y.begin(), y.begin() + o.train_n);
            const analysis_result a = analyse_series(prefix, alone);
            expect_same_bits(o.analysis.forecast, a.forecast);
            expect_same_bits(o.analysis.fit.params, a.fit.params);
            // Must stop the test on a mismatch, because the loop below indexes both lists of bands
            // by the same l.
            ASSERT_EQ(o.analysis.intervals.size(), a.intervals.size());
            for (size_t l = 0; l < a.intervals.size(); ++l)
            {
                expect_same_bits(o.analysis.intervals[l].lower, a.intervals[l].lower);
                expect_same_bits(o.analysis.intervals[l].upper, a.intervals[l].upper);
            }
            const std::vector<double> held_out(y.begin() + o.train_n,
                                               y.begin() + o.train_n + c.plan.horizon);
            expect_same_bits(o.actual, held_out);
            // The scale comes from the training part alone, at the period of the plan rather than
            // that of the request.
            EXPECT_EQ(o.scale, naive_scale(y.data(), o.train_n, c.plan.period));
        }
    }

    // The differenced case sets period 4 in the plan but none in its request, so it tells the two
    // apart. The seasonal cases take their period through plan_for instead.
    INSTANTIATE_TEST_SUITE_P(
        cases, backtest_origins,
        ::testing::Values(plan_case{"holdout", selecting(), {6, 1, 1, 1}},
                          plan_case{"rolling_selection", selecting(), {3, 4, 2, 1}},
                          plan_case{"rolling_automatic", automatic(), {2, 3, 5, 1}},
                          plan_case{"differenced_seasonal_scale", differenced(), {4, 2, 3, 4}},
                          plan_case{"seasonal_difference", seasonally_differenced(),
                                    plan_for(seasonally_differenced(), 4, 3, 4)},
                          plan_case{"automatic_season", automatic_season(),
                                    plan_for(automatic_season(), 4, 2, 4)}),
        [](const ::testing::TestParamInfo<plan_case>& i) { return std::string(i.param.name); });

    // Recomputes the scores from the forecasts that the backtest returns. The origins train on 51,
    // 53, 55 and 57 of the 60 values, so each horizon has 4 errors.
    TEST(backtest, scores_per_horizon_and_pooled)
    {
        const std::vector<double> y = ar1_series(60);
        const backtest_plan plan{3, 4, 2, 1};
        const backtest_result b = backtest(y.data(), 60, selecting(), plan);
        ASSERT_EQ(b.by_horizon.size(), 3u);
        // Sums of the errors taken here, origin by origin in the backtest's order.
        double pooled_abs = 0.0, pooled_scaled = 0.0;
        for (size_t h = 0; h < 3; ++h)
        {
            double abs_sum = 0.0, sum = 0.0;
            int64_t inside95 = 0;
            for (const backtest_origin& o : b.origins)
            {
                // Actual minus forecast, so a positive bias means forecasts that run too low.
                const double e = o.actual[h] - o.analysis.forecast[h];
                abs_sum += std::fabs(e);
                sum += e;
                const interval_band& band95 = o.analysis.intervals[1];
                // Both ends of the band count as inside.
                if (band95.lower[h] <= o.actual[h] && o.actual[h] <= band95.upper[h])
                    ++inside95;
            }
            const accuracy_measures& m = b.by_horizon[h];
            EXPECT_EQ(m.count, 4);
            EXPECT_EQ(m.mae, abs_sum / 4.0);
            EXPECT_EQ(m.bias, sum / 4.0);
            EXPECT_EQ(m.intervals[1].level, 95.0);
            // Coverage is a fraction although the level is a percentage: 3 of 4 values inside give
            // 0.75 against a level of 95.
            EXPECT_EQ(m.intervals[1].coverage, static_cast<double>(inside95) / 4.0);
        }
        // A second pass with the origins outermost: floating-point sums depend on their order, and
        // the pooled scores are compared exactly, so adding up the sums per horizon could miss by
        // a last bit.
        for (const backtest_origin& o : b.origins)
            for (size_t h = 0; h < 3; ++h)
            {
                const double e = std::fabs(o.actual[h] - o.analysis.forecast[h]);
                pooled_abs += e;
                // Each error is divided by its own origin's scale before it is summed, as the
                // scale changes with the training part.
                pooled_scaled += e / o.scale;
            }
        EXPECT_EQ(b.pooled.count, 12);
        EXPECT_EQ(b.pooled.mae, pooled_abs / 12.0);
        EXPECT_EQ(b.pooled.mase, pooled_scaled / 12.0);
    }

    TEST(backtest, a_season_scales_mase_by_the_seasonal_naive_error)
    {
        // Lag 2: |2 - 1|, |6 - 3|, |4 - 2|, |9 - 6| = 1, 3, 2, 3, mean 9 / 4; the lag-1
        // errors 2, 1, 4, 2, 5 would give 14 / 5.
        const std::vector<double> y = {1, 3, 2, 6, 4, 9, 5, 10};
        analysis_request r;
        r.model.mean = true;
        r.period = 2;
        // A request with no period set gets lag 1, the plain naive forecast.
        EXPECT_EQ(plan_for(analysis_request(), 2, 1, 1).period, 1);
        const backtest_plan plan = plan_for(r, 2, 1, 1);
        EXPECT_EQ(plan.period, 2);
        const backtest_result b = backtest(y.data(), 8, r, plan);
        ASSERT_EQ(b.origins.size(), 1u);
        const backtest_origin& o = b.origins[0];
        // The training part is the first 6 values, 8 less the horizon of 2; the 5 and 10 held out
        // do not enter the scale.
        EXPECT_EQ(o.scale, 9.0 / 4.0);
        const double e1 = std::fabs(5.0 - o.analysis.forecast[0]);
        const double e2 = std::fabs(10.0 - o.analysis.forecast[1]);
        EXPECT_EQ(b.pooled.mase, (e1 / 2.25 + e2 / 2.25) / 2.0);
    }

    TEST(backtest, of_one_season_scores_each_seasonal_option_as_the_choice_does)
    {
        // The choice holds out the last season; each option's MASE there is a one-origin
        // backtest's of the option given, scaled by the seasonal naive error. The swing
        // grows with the level to the power 0.4, so the options with and without log are
        // all scored.
        std::vector<double> y;
        // Eight seasons of 12, the level rising from 100 to 337.5 and the swing from 20 to about
        // 32.5. The sine of 1.7 t adds a reproducible disturbance off the seasonal period.
        for (int t = 0; t < 96; ++t)
        {
            const double level = 100.0 + 2.5 * t;
            y.push_back(level + 20.0 * std::pow(level / 100.0, 0.4) * std::sin(6.283185307179586 * t / 12.0) +
                        std::sin(1.7 * t));
        }
        analysis_request r = automatic();
        r.period = 12;
        r.choose_season = true;
        const analysis_result a = analyse_series(y, r);
        ASSERT_TRUE(a.season.held_out);
        ASSERT_EQ(a.season.options.size(), 4u);
        for (const season_option& o : a.season.options)
        {
            ASSERT_TRUE(o.scored) << o.failure;
            analysis_request given = r;
            // The choice is switched off and the option's own treatment filled in; otherwise the
            // backtest would choose a season again within its training part.
            given.choose_season = false;
            given.seasonal_diff = o.treatment.seasonal_diff;
            given.deseason = o.treatment.deseason;
            given.log = o.treatment.log;
            given.levels.clear();
            const backtest_result b = backtest(y.data(), 96, given, plan_for(given, 12, 1, 1));
            EXPECT_TRUE(same_bits(b.pooled.mase, o.mase)) << b.pooled.mase << " vs " << o.mase;
            // 96 values less the 12 held out leave 84 for training.
            EXPECT_EQ(b.origins[0].scale, naive_scale(y.data(), 84, 12));
        }
    }

    // The message_part is a piece of the expected error text, enough to tell which of the length
    // and plan checks refused the request.
    struct short_case
    {
        const char* name;
        int64_t n;
        analysis_request request;
        backtest_plan plan;
        const char* message_part;
    };

    analysis_request arma11_mean()
    {
        analysis_request r;
        r.model.p = 1;
        r.model.q = 1;
        r.model.mean = true;
        return r;
    }

    void PrintTo(const short_case& c, std::ostream* os)
    {
        *os << c.name;
    }

    class too_short : public ::testing::TestWithParam<short_case>
    {
    };

    // The cancel callback serves as a probe: it cancels nothing and counts its calls, so a count
    // of 0 shows that the refusal came before the analysis first polled it.
    TEST_P(too_short, is_refused_before_any_fit)
    {
        const short_case& c = GetParam();
        const std::vector<double> y = ar1_series(static_cast<int>(c.n));
        int fits = 0;
        analysis_request r = c.request;
        r.cancel = [&fits]() { ++fits; };
        try
        {
            backtest(y.data(), c.n, r, c.plan);
            // FAIL records the failure and returns; it does not throw, so the handler below never
            // sees it.
            FAIL() << "no error";
        }
        catch (const analysis_error& e)
        {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
        }
        EXPECT_EQ(fits, 0);
    }

    // Training lengths by hand: the search case has 6 - 3 = 3 values where 4 are needed, and the
    // naive case 14 - 2 = 12, one short of a single change at lag 12. In the last case (origins -
    // 1) * step exceeds int64_t, so a wrapped product could pass for a short span.
    INSTANTIATE_TEST_SUITE_P(
        cases, too_short,
        ::testing::Values(
            // 3 + 3 * 2 = 9 observations leave no training part.
            short_case{"no_room_for_the_origins", 9, arma11_mean(), {3, 4, 2, 1}, "needs more than"},
            // The first origin has 4 observations; ARMA(1,1) with mean and sigma needs 5.
            short_case{"first_origin_too_short_for_the_model", 13, arma11_mean(), {3, 4, 2, 1},
                       "too short for"},
            // The largest candidate, ARMA(2,1) with mean, needs 6.
            short_case{"first_origin_too_short_for_the_largest_candidate", 12, selecting(),
                       {3, 2, 4, 1}, "too short for"},
            short_case{"first_origin_too_short_for_the_search", 6, automatic(), {3, 1, 1, 1},
                       "at least 4"},
            short_case{"no_naive_error_at_the_period", 14, arma11_mean(), {2, 1, 1, 12},
                       "naive forecast"},
            short_case{"zero_origins", 50, arma11_mean(), {2, 0, 1, 1}, "at least 1"},
            short_case{"zero_step", 50, arma11_mean(), {2, 2, 0, 1}, "at least 1"},
            short_case{"no_overflow_in_origins_times_step", 50, arma11_mean(),
                       {2, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(), 1},
                       "needs more than"}),
        [](const ::testing::TestParamInfo<short_case>& i) { return std::string(i.param.name); });

    // With a horizon of 3 the training part is y[0 .. 36], so the bad value at index 38 is met
    // among the held-out ones alone.
    TEST(backtest, a_held_out_value_that_is_not_finite_is_refused)
    {
        std::vector<double> y = ar1_series(40);
        y[38] = std::numeric_limits<double>::quiet_NaN();
        EXPECT_THROW(backtest(y.data(), 40, arma11_mean(), {3, 1, 1, 1}), analysis_error);
        // Under the exact likelihood a NaN would count as a gap, so infinity is what must still be
        // refused there.
        y[38] = HUGE_VAL;
        analysis_request exact = arma11_mean();
        exact.method = estimation_method::ml;
        EXPECT_THROW(backtest(y.data(), 40, exact, {3, 1, 1, 1}), analysis_error);
    }

    // By the exact likelihood a gap is fitted across in the training parts, left out of
    // their naive scales, and not scored where it is held out.
    TEST(backtest, by_the_exact_likelihood_scores_around_gaps)
    {
        const double gap = std::numeric_limits<double>::quiet_NaN();
        std::vector<double> y = ar1_series(60);
        y[10] = y[30] = gap; // in every training part
        y[57] = gap;         // held out at h = 2 by the second origin, h = 1 by the third
        analysis_request r = arma11_mean();
        r.method = estimation_method::ml;
        // Training parts of 55, 56 and 57 values, so index 57 is held out by all three origins.
        const backtest_plan plan{3, 3, 1, 1};
        const backtest_result b = backtest(y.data(), 60, r, plan);
        ASSERT_EQ(b.origins.size(), 3u);
        for (const backtest_origin& o : b.origins)
        {
            // Changes of a lag of 1 with both ends observed, summed here in time order.
            double sum = 0.0;
            int64_t pairs = 0;
            // A gap breaks the two changes it touches, so the gaps at 10 and 30 cost four: the
            // first origin keeps 50 of its 54. The divisor is the pairs kept, not the length.
            for (int64_t t = 1; t < o.train_n; ++t)
                if (!std::isnan(y[t]) && !std::isnan(y[t - 1]))
                {
                    sum += std::fabs(y[t] - y[t - 1]);
                    ++pairs;
                }
            EXPECT_EQ(o.scale, sum / static_cast<double>(pairs));
            // Counts the gaps at 10 and 30; the one at 57 lies beyond every training part.
            EXPECT_EQ(o.analysis.missing, 2);
        }
        // Origins end at 54, 55, 56: the gap at 57 is h = 3, 2, 1 of them.
        EXPECT_EQ(b.by_horizon[0].count, 2);
        EXPECT_EQ(b.by_horizon[1].count, 2);
        EXPECT_EQ(b.by_horizon[2].count, 2);
        // Nine forecasts less the three that meet the gap, one at each horizon.
        EXPECT_EQ(b.pooled.count, 6);
        double abs_sum = 0.0;
        // Origins outermost again, to add in the order of the pooled sum; a single NaN let in
        // would turn the whole sum into NaN.
        for (const backtest_origin& o : b.origins)
            for (size_t h = 0; h < 3; ++h)
                if (!std::isnan(o.actual[h]))
                    abs_sum += std::fabs(o.actual[h] - o.analysis.forecast[h]);
        EXPECT_EQ(b.pooled.mae, abs_sum / 6.0);
    }
}
