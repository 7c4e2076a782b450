#include "seasonal_choice.h"

#include "analysis/accuracy_measures.h"
#include "analysis/analyse_series.h"
#include "analysis/analysis_error.h"
#include "analysis/scaling.h"

#include <algorithm>
#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            log_decision decide_log(const double* y, int64_t n, const cycle_spread& c)
            {
                for (int64_t i = 0; i < n; ++i)
                    if (!(y[i] > 0.0))
                        return log_decision::impossible;
                if (!c.measured)
                    return log_decision::scored;
                if (c.level_cv >= log_spread_ratio * c.log_cv)
                    return log_decision::taken;
                if (c.log_cv >= log_spread_ratio * c.level_cv)
                    return log_decision::left_out;
                return log_decision::scored;
            }

            std::vector<seasonal_treatment> options_for(int32_t S, log_decision d)
            {
                const int first = d == log_decision::taken ? 1 : 0;
                const int last = d == log_decision::scored || d == log_decision::taken ? 1 : 0;
                std::vector<seasonal_treatment> out;
                for (int with_log = first; with_log <= last; ++with_log)
                    for (int stl = 0; stl <= 1; ++stl)
                    {
                        seasonal_treatment s;
                        s.period = S;
                        s.seasonal_diff = stl ? 0 : 1;
                        s.deseason = stl ? deseason_method::stl : deseason_method::none;
                        s.log = with_log == 1;
                        out.push_back(s);
                    }
                return out;
            }

            // The MASE of option s fitted to the first m observations, forecasting the
            // next S.
            void score(const double* y, int64_t m, const analysis_request& request,
                       const index_runner& run_each, double scale, season_option& o)
            {
                analysis_request r = request;
                r.choose_season = false;
                r.period = o.treatment.period;
                r.seasonal_diff = o.treatment.seasonal_diff;
                r.deseason = o.treatment.deseason;
                r.log = o.treatment.log;
                r.max_order.max_p = std::min(r.max_order.max_p, holdout_order.max_p);
                r.max_order.max_q = std::min(r.max_order.max_q, holdout_order.max_q);
                r.max_order.max_total = std::min(r.max_order.max_total, holdout_order.max_total);
                r.horizon = o.treatment.period;
                r.levels.clear();
                r.keep_residuals = false;
                try
                {
                    const analysis_result a = analyse_series(y, m, r, progress_callback(), run_each);
                    accuracy_sums s = empty_sums({});
                    for (int64_t h = 0; h < r.horizon; ++h)
                        add_forecast(s, y[m + h], a.forecast[static_cast<size_t>(h)], scale, nullptr,
                                     nullptr);
                    o.mase = measures_of(s).mase;
                    o.scored = std::isfinite(o.mase);
                    if (!o.scored)
                        o.failure = "the forecasts are not finite";
                }
                catch (const analysis_error& e)
                {
                    o.failure = e.what();
                }
            }
        }

        const char* log_decision_name(log_decision d)
        {
            switch (d)
            {
            case log_decision::taken:
                return "taken";
            case log_decision::left_out:
                return "left out";
            case log_decision::impossible:
                return "impossible";
            case log_decision::scored:
                return "scored";
            case log_decision::none:
                break;
            }
            return "none";
        }

        season_choice choose_season(const double* y, int64_t n, const analysis_request& request,
                                    const index_runner& run_each)
        {
            const int32_t S = request.period;
            season_choice c;
            c.chosen.period = S;
            if (n < 2 * int64_t{S})
                return c;
            c.measured = true;
            // Measured at the fit's scale, where no square over- or underflows; both
            // measures are ratios, so any ordinary series gives the same bits as unscaled.
            const std::vector<double> scaled = exactly_scaled(y, n);
            c.strength = seasonal_strength(stl(scaled.data(), n, adjustment_options(S)));
            c.phase_means = seasonal_means_test(scaled.data(), n, S, trend_span(adjustment_options(S)));
            c.seasonal = c.strength >= seasonal_strength_level && c.phase_means.measured &&
                         c.phase_means.p_value < phase_means_level;
            if (!c.seasonal)
                return c;
            // The automatic search needs 4 observations after the seasonal difference.
            if (n - S >= 4)
                c.chosen.seasonal_diff = 1;
            const int64_t m = n - S;
            const double scale = naive_scale(y, m, S);
            if (m < 3 * int64_t{S} || !(scale > 0.0))
                return c;
            c.held_out = true;
            c.spread = spread_of_cycles(scaled.data(), n, S);
            c.log = decide_log(y, n, c.spread);
            for (const seasonal_treatment& s : options_for(S, c.log))
            {
                season_option o;
                o.treatment = s;
                score(y, m, request, run_each, scale, o);
                c.options.push_back(o);
            }
            const season_option* best = nullptr;
            for (const season_option& o : c.options)
                if (o.scored && (!best || o.mase < best->mase))
                    best = &o;
            if (best)
                c.chosen = best->treatment;
            return c;
        }
    }
}
