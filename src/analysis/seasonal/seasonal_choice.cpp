#include "seasonal_choice.h"

#include "analysis/accuracy_measures.h"
#include "analysis/analyse_series.h"
#include "analysis/analysis_error.h"
#include "analysis/scaling.h"
#include "fourier_season.h"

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
                // One value that is not positive rules the log out for the whole series, whatever
                // the spreads say. The negated test also catches NaN.
                for (int64_t i = 0; i < n; ++i)
                    if (!(y[i] > 0.0))
                        return log_decision::impossible;
                if (!c.measured)
                    return log_decision::scored;
                // With a ratio of 1.5, spreads of 0.30 for the level and 0.15 for the log take the
                // log, since 0.30 >= 0.225. At 0.20 and 0.15 neither test holds, and the held-out
                // cycle decides.
                if (c.level_cv >= log_spread_ratio * c.log_cv)
                    return log_decision::taken;
                if (c.log_cv >= log_spread_ratio * c.level_cv)
                    return log_decision::left_out;
                return log_decision::scored;
            }

            std::vector<seasonal_treatment> options_for(int32_t S, log_decision d)
            {
                // The loop runs over 0 and 1 when the log is scored, over 1 alone when it is
                // taken, and over 0 alone otherwise.
                const int first = d == log_decision::taken ? 1 : 0;
                const int last = d == log_decision::scored || d == log_decision::taken ? 1 : 0;
                std::vector<seasonal_treatment> out;
                // The order matters for ties: options without log come before those with it, and
                // the difference before STL within each.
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

            // The MASE of option o fitted to the first m observations, forecasting the
            // next h.
            void score(const double* y, int64_t m, int64_t h, const analysis_request& request,
                       const index_runner& run_each, double scale, season_option& o)
            {
                analysis_request r = request;
                r.choose_season = false;
                r.period = o.treatment.period;
                r.periods = o.treatment.periods;
                r.cycle_periods.clear();
                r.fourier = o.fourier;
                r.seasonal_diff = o.treatment.seasonal_diff;
                r.deseason = o.treatment.deseason;
                r.log = o.treatment.log;
                r.max_order.max_p = std::min(r.max_order.max_p, holdout_order.max_p);
                r.max_order.max_q = std::min(r.max_order.max_q, holdout_order.max_q);
                r.max_order.max_total = std::min(r.max_order.max_total, holdout_order.max_total);
                r.horizon = h;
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
                score(y, m, S, request, run_each, scale, o);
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

        namespace
        {
            // The strength and phase means tests of each period of P on y (scaled as in
            // choose_season), each on its own season of the MSTL decomposition: the strength
            // against the decomposition's remainder, the phase means of y less the other
            // seasons, so that no season counts as noise in another's tests.
            std::vector<period_measures> measures_of(const std::vector<double>& scaled, int64_t n,
                                                     const std::vector<int32_t>& P)
            {
                std::vector<period_measures> out;
                for (int32_t S : P)
                {
                    period_measures m;
                    m.period = S;
                    out.push_back(m);
                }
                if (n < 2 * int64_t{P.front()})
                    return out;
                const mstl_decomposition d = mstl(scaled.data(), n, mstl_adjustment_options(P));
                for (size_t j = 0; j < d.periods.size(); ++j)
                {
                    period_measures& m = out[j]; // the kept periods are the shortest ones
                    stl_decomposition own;
                    own.seasonal = d.seasonal[j];
                    own.remainder = d.remainder;
                    std::vector<double> z(scaled);
                    for (size_t k = 0; k < d.periods.size(); ++k)
                        for (size_t t = 0; k != j && t < z.size(); ++t)
                            z[t] = z[t] - d.seasonal[k][t];
                    m.measured = true;
                    m.strength = seasonal_strength(own);
                    m.phase_means = seasonal_means_test(z.data(), n, m.period,
                                                        trend_span(adjustment_options(m.period)));
                    m.seasonal = m.strength >= seasonal_strength_level && m.phase_means.measured &&
                                 m.phase_means.p_value < phase_means_level;
                }
                return out;
            }

            // The nearest whole period of each, where the season tests measure it: the
            // decomposition's season at round(P) drifts by P - round(P) per cycle, which
            // its 13-cycle span follows, so a strong cycle of P still shows at round(P).
            std::vector<int32_t> nearest_whole(const std::vector<double>& cycles)
            {
                std::vector<int32_t> out;
                for (double P : cycles)
                    out.push_back(static_cast<int32_t>(std::lround(P)));
                return out;
            }

            // The Fourier option at periods P with log or not: its pairs chosen on the
            // first m observations, then scored as the other options are.
            season_option fourier_option(const double* y, int64_t m, int64_t h,
                                         const std::vector<double>& P, bool log,
                                         const analysis_request& request,
                                         const index_runner& run_each, double scale)
            {
                season_option o;
                o.treatment.log = log;
                for (double p : P)
                    o.fourier.push_back({p, 1});
                try
                {
                    fourier_choice f = choose_fourier_season(y, m, P, log, request, run_each);
                    o.fourier = std::move(f.chosen);
                    o.trials = std::move(f.trials);
                }
                catch (const analysis_error& e)
                {
                    o.failure = e.what();
                    return o;
                }
                score(y, m, h, request, run_each, scale, o);
                return o;
            }

            // Where no cycle can be held out and a period is not whole: Fourier terms at P
            // without log, their pairs chosen on all of y; no season where that fails.
            void take_fourier_unscored(const double* y, int64_t n, const std::vector<double>& P,
                                       const analysis_request& request,
                                       const index_runner& run_each, season_choice& c)
            {
                try
                {
                    c.fourier = choose_fourier_season(y, n, P, false, request, run_each).chosen;
                }
                catch (const analysis_error&)
                {
                    c.fourier.clear();
                }
            }

            bool phase_means_reject(const period_measures& m)
            {
                return m.measured && m.phase_means.measured && m.phase_means.p_value < phase_means_level;
            }

            // Whether the last cycle of the longest of P can be held out of y and scored: three
            // such cycles before it, and a seasonal naive error at the shortest on them.
            bool can_hold_out(const double* y, int64_t n, const std::vector<int32_t>& P)
            {
                const int64_t m = n - P.back();
                return m >= 3 * int64_t{P.back()} && naive_scale(y, m, P.front()) > 0.0;
            }

            // Marks the periods of c the options take and gives them with their cycles: those
            // that pass both tests, or, where none does but some period's phase means reject
            // although its strength is low, all those whose phase means reject, if a cycle can
            // be held out to score them against no season; each with min_adjustment_cycles
            // cycles.
            // Returns whether no season is to be scored beside them.
            bool keep_periods(const double* y, int64_t n, season_choice& c, std::vector<int32_t>& kept,
                              std::vector<double>& kept_cycles)
            {
                std::vector<size_t> passed, rejected;
                for (size_t i = 0; i < c.periods.size(); ++i)
                {
                    const period_measures& m = c.periods[i];
                    // The adjustment needs three cycles where the tests take two; Fourier terms
                    // take the same periods, so that every option forecasts the same cycle.
                    if (n < min_adjustment_cycles * int64_t{m.period})
                        continue;
                    if (m.seasonal)
                        passed.push_back(i);
                    if (phase_means_reject(m))
                        rejected.push_back(i);
                }
                std::vector<int32_t> tested;
                for (size_t i : rejected)
                    tested.push_back(c.periods[i].period);
                // The strength is a share of variance, low for a cycle whose length wanders, as
                // the sun's does; the test sees it still, so the held-out cycle decides.
                const bool against_none = passed.empty() && !rejected.empty() && can_hold_out(y, n, tested);
                for (size_t i : against_none ? rejected : passed)
                {
                    c.periods[i].kept = true;
                    kept.push_back(c.periods[i].period);
                    kept_cycles.push_back(c.periods[i].cycle);
                }
                return against_none;
            }

            // The MSTL adjustment at periods P, one of them in period alone.
            seasonal_treatment mstl_at(const std::vector<int32_t>& P, bool log)
            {
                seasonal_treatment s;
                s.period = P.size() == 1 ? P[0] : 0;
                if (P.size() > 1)
                    s.periods = P;
                s.deseason = deseason_method::mstl;
                s.log = log;
                return s;
            }
        }

        season_choice choose_seasons(const double* y, int64_t n, const analysis_request& request,
                                     const index_runner& run_each)
        {
            season_choice c;
            const bool whole = request.cycle_periods.empty();
            const std::vector<double> cycles =
                whole ? std::vector<double>(request.periods.begin(), request.periods.end())
                      : request.cycle_periods;
            const std::vector<double> scaled = exactly_scaled(y, n);
            c.periods = measures_of(scaled, n, whole ? request.periods : nearest_whole(cycles));
            for (size_t i = 0; i < c.periods.size(); ++i)
            {
                period_measures& m = c.periods[i];
                m.cycle = cycles[i];
                c.measured = c.measured || m.measured;
                c.seasonal = c.seasonal || m.seasonal;
            }
            c.strength = c.periods[0].strength;
            c.phase_means = c.periods[0].phase_means;
            std::vector<int32_t> kept;
            std::vector<double> kept_cycles;
            const bool against_none = keep_periods(y, n, c, kept, kept_cycles);
            if (kept.empty())
                return c;
            // A period weak by its strength is taken only where the held-out cycle says so.
            if (whole && !against_none)
                c.chosen = mstl_at(kept, false);
            const int32_t shortest = kept.front(), longest = kept.back();
            const int64_t m = n - longest;
            const double scale = naive_scale(y, m, shortest);
            if (m < 3 * int64_t{longest} || !(scale > 0.0))
            {
                if (!whole)
                    take_fourier_unscored(y, n, kept_cycles, request, run_each, c);
                return c;
            }
            c.held_out = true;
            c.spread = spread_of_cycles(scaled.data(), n, shortest);
            c.log = decide_log(y, n, c.spread);
            const int first = c.log == log_decision::taken ? 1 : 0;
            const int last = c.log == log_decision::scored || c.log == log_decision::taken ? 1 : 0;
            for (int with_log = first; whole && with_log <= last; ++with_log)
            {
                season_option o;
                o.treatment = mstl_at(kept, with_log == 1);
                score(y, m, longest, request, run_each, scale, o);
                c.options.push_back(o);
            }
            // Fourier terms are fitted as regressors, by the exact likelihood alone.
            for (int with_log = first; is_exact(request.method) && with_log <= last; ++with_log)
                c.options.push_back(
                    fourier_option(y, m, longest, kept_cycles, with_log == 1, request, run_each, scale));
            // Last, so that a tie goes to the season that the phase means found.
            if (against_none)
            {
                season_option o;
                score(y, m, longest, request, run_each, scale, o);
                c.options.push_back(o);
            }
            const season_option* best = nullptr;
            for (const season_option& o : c.options)
                if (o.scored && (!best || o.mase < best->mase))
                    best = &o;
            if (best)
            {
                c.chosen = best->treatment;
                c.fourier = best->fourier;
            }
            return c;
        }
    }
}
