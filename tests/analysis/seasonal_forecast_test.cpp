// Forecasts through the log transform and the STL adjustment are those of the model of the
// transformed series, undone: exp of the log forecasts and bounds, and the adjusted
// series' forecasts plus the last cycle's seasonal values, their bounds widened by the
// variance of reusing that season.
#include "analysis/analyse_series.h"
#include "analysis/analysis_error.h"
#include "analysis/seasonal/reused_season_variance.h"
#include "analysis/seasonal/stl.h"
#include "model/cr_log.h"
#include "reseasonalised_forecast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace armafit::analysis;
using analysis_test::expect_reseasonalised;

namespace
{
    // Ten years of a monthly series with a trend, a season that grows with it, and a
    // deterministic wobble in place of noise.
    std::vector<double> monthly_series()
    {
        std::vector<double> y;
        for (int t = 0; t < 120; ++t)
        {
            const double level = 100.0 + 0.8 * t;
            const double season = 1.0 + 0.2 * std::sin(2.0 * 3.141592653589793 * t / 12.0);
            y.push_back(level * season + 3.0 * std::sin(1.7 * t));
        }
        return y;
    }

    analysis_request ar1_with_mean(int64_t horizon)
    {
        analysis_request r;
        r.model.p = 1;
        r.model.mean = true;
        r.horizon = horizon;
        return r;
    }

    TEST(stl_forecasts, are_the_adjusted_series_forecasts_reseasonalised)
    {
        const std::vector<double> y = monthly_series();
        const int64_t n = static_cast<int64_t>(y.size());
        const stl_decomposition d = stl(y.data(), n, adjustment_options(12));
        const std::vector<double> v = reused_season_variance(d, adjustment_options(12));
        std::vector<double> adjusted(y.size());
        for (size_t i = 0; i < y.size(); ++i)
            adjusted[i] = y[i] - d.seasonal[i];
        const analysis_result plain = analyse_series(adjusted, ar1_with_mean(30));

        analysis_request r = ar1_with_mean(30);
        r.period = 12;
        r.deseason = deseason_method::stl;
        const analysis_result a = analyse_series(y, r);
        EXPECT_EQ(a.fit.params, plain.fit.params);
        EXPECT_EQ(a.psi, plain.psi);
        ASSERT_EQ(a.forecast.size(), 30u);
        ASSERT_EQ(a.last_cycle.size(), 12u);
        for (size_t h = 0; h < 30; ++h)
        {
            // Observation 120 + h has the phase of observation 108 + h mod 12.
            const double season = d.seasonal[108 + h % 12];
            EXPECT_EQ(a.last_cycle[h % 12], season);
            expect_reseasonalised(a, plain, h, season, v[h % 12]);
        }
    }

    // Below three cycles some phase has two values, which its line fits exactly: the
    // adjustment is refused there, from three whole cycles on it runs.
    TEST(stl_forecasts, need_three_whole_cycles)
    {
        const std::vector<double> y = monthly_series();
        analysis_request r = ar1_with_mean(12);
        r.period = 12;
        r.deseason = deseason_method::stl;
        const struct
        {
            int64_t n;
            bool refused;
        } cases[] = {{24, true}, {30, true}, {35, true}, {36, false}, {37, false}};
        for (const auto& c : cases)
        {
            const std::vector<double> part(y.begin(), y.begin() + c.n);
            if (!c.refused)
            {
                EXPECT_EQ(analyse_series(part, r).forecast.size(), 12u) << c.n;
                continue;
            }
            try
            {
                analyse_series(part, r);
                ADD_FAILURE() << c.n << " observations were adjusted";
            }
            catch (const analysis_error& e)
            {
                EXPECT_EQ(std::string(e.what()),
                          "the seasonal adjustment needs at least three cycles (36 observations), not " +
                              std::to_string(c.n) + ": its smoother fits a line to each phase's values, "
                              "and a line through two of them leaves no remainder to measure the noise by");
            }
        }
    }

    TEST(log_forecasts, are_exp_of_the_log_series_forecasts)
    {
        const std::vector<double> y = monthly_series();
        std::vector<double> logged;
        for (double v : y)
            logged.push_back(armafit::cr_log(v));
        analysis_request r = ar1_with_mean(18);
        r.period = 12;
        r.seasonal_diff = 1;
        const analysis_result plain = analyse_series(logged, r);
        r.log = true;
        const analysis_result a = analyse_series(y, r);
        EXPECT_EQ(a.fit.params, plain.fit.params);
        for (size_t h = 0; h < 18; ++h)
        {
            EXPECT_EQ(a.forecast[h], std::exp(plain.forecast[h]));
            EXPECT_EQ(a.intervals[1].lower[h], std::exp(plain.intervals[1].lower[h]));
            EXPECT_EQ(a.intervals[1].upper[h], std::exp(plain.intervals[1].upper[h]));
            // exp is increasing, so the median stays inside its bounds.
            EXPECT_LT(a.intervals[1].lower[h], a.forecast[h]);
            EXPECT_LT(a.forecast[h], a.intervals[1].upper[h]);
        }
    }

    // The seasonal steps measure and combine at the fit's scale: a series times 2^k, even
    // where its squares leave the doubles (k = 600: values near 1e182, squares past 1e308;
    // k = -600: squares below the smallest double), forecasts and bounds exactly 2^k times
    // those of the series itself, and the automatic choice sees the same strength, scores
    // and KPSS statistics.
    TEST(seasonal_forecasts, scale_by_a_power_of_two_exactly)
    {
        // A season around zero (no log is possible), a trend and the wobble.
        std::vector<double> y;
        for (int t = 0; t < 96; ++t)
            y.push_back(0.3 * t + 10.0 * std::sin(2.0 * 3.141592653589793 * t / 12.0) + std::sin(1.7 * t));
        analysis_request stl_fit = ar1_with_mean(12);
        stl_fit.period = 12;
        stl_fit.deseason = deseason_method::stl;
        analysis_request automatic = stl_fit;
        automatic.deseason = deseason_method::none;
        automatic.model = model_spec();
        automatic.automatic = true;
        automatic.choose_season = true;
        automatic.max_order = {1, 1, 1};
        const struct
        {
            const char* name;
            analysis_request request;
        } cases[] = {{"--deseason stl", stl_fit}, {"--auto --period 12", automatic}};
        for (const auto& c : cases)
        {
            const analysis_result plain = analyse_series(y, c.request);
            for (int k : {600, -600})
            {
                std::vector<double> scaled;
                for (double v : y)
                    scaled.push_back(std::ldexp(v, k));
                const analysis_result a = analyse_series(scaled, c.request);
                ASSERT_EQ(a.forecast.size(), plain.forecast.size()) << c.name;
                for (size_t h = 0; h < a.forecast.size(); ++h)
                {
                    EXPECT_EQ(a.forecast[h], std::ldexp(plain.forecast[h], k)) << c.name << ", k " << k;
                    for (size_t b = 0; b < a.intervals.size(); ++b)
                    {
                        EXPECT_EQ(a.intervals[b].lower[h], std::ldexp(plain.intervals[b].lower[h], k)) << c.name << ", k " << k;
                        EXPECT_EQ(a.intervals[b].upper[h], std::ldexp(plain.intervals[b].upper[h], k)) << c.name << ", k " << k;
                    }
                }
                EXPECT_EQ(a.season.strength, plain.season.strength) << c.name << ", k " << k;
                // Every option scored alike and every KPSS test alike, not only the chosen.
                ASSERT_EQ(a.season.options.size(), plain.season.options.size()) << c.name;
                for (size_t i = 0; i < a.season.options.size(); ++i)
                    EXPECT_EQ(a.season.options[i].mase, plain.season.options[i].mase) << c.name << ", k " << k;
                ASSERT_EQ(a.choice.kpss.size(), plain.choice.kpss.size()) << c.name;
                for (size_t i = 0; i < a.choice.kpss.size(); ++i)
                    EXPECT_EQ(a.choice.kpss[i].statistic, plain.choice.kpss[i].statistic) << c.name << ", k " << k;
                EXPECT_EQ(a.seasonal.deseason, plain.seasonal.deseason) << c.name << ", k " << k;
                EXPECT_EQ(a.seasonal.seasonal_diff, plain.seasonal.seasonal_diff) << c.name << ", k " << k;
            }
        }
    }
}
