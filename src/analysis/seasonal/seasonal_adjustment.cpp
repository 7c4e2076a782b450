/*
 * Takes the season, and on request the logarithm, out of a series before a model is fitted, and
 * puts them back into the forecasts and interval bounds. seasonal_fault vets a treatment, and
 * kept_periods can shorten a list of periods that the series is too short for. adjust takes logs
 * first and then applies one of seasonal difference, STL or MSTL; the last two leave in
 * adjusted_series the last seasonal cycles and what is needed for the variance their reuse adds.
 * restore reads those to widen the bands, add the season and finally undo the log. A seasonal
 * difference is not undone by restore.
 */
#include "seasonal_adjustment.h"

#include "log_transform.h"
#include "reused_season_variance.h"
#include "seasonal_differencing.h"

#include "analysis/scaling.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        stl_options adjustment_options(int32_t S)
        {
            stl_options o;
            o.period = S;
            o.seasonal = adjustment_seasonal_span;
            return o;
        }

        const char* deseason_name(deseason_method m)
        {
            return m == deseason_method::stl ? "stl" : m == deseason_method::mstl ? "mstl" : "none";
        }

        // One period lives in period and several in the list, and a list that is not empty wins.
        // Period 0 with no list gives an empty vector.
        std::vector<int32_t> season_periods(const seasonal_treatment& s)
        {
            if (!s.periods.empty())
                return s.periods;
            return s.period > 0 ? std::vector<int32_t>{s.period} : std::vector<int32_t>();
        }

        mstl_options mstl_adjustment_options(const std::vector<int32_t>& periods)
        {
            mstl_options o;
            o.periods = periods;
            o.seasonal = {adjustment_seasonal_span};
            // Replaces the whole default stl member, its seasonal degree of 0 included, which is
            // why the degree is set again below. mstl overwrites the period for each season, so
            // periods[0] only fills the field.
            o.stl = adjustment_options(periods.empty() ? 0 : periods[0]);
            // With several seasons each cycle-subseries smoother is a local mean (degree 0), as
            // in the decomposition's published form: a local line lets each season's smoother
            // take up part of the others' and the trend's movement. One season alone is the
            // STL adjustment exactly.
            if (periods.size() > 1)
                o.stl.seasonal_degree = 0;
            return o;
        }

        // With the three cycles that seasonal_fault asks for, 400 observations keep period 24 (72
        // needed) and drop 168 (504 needed). Where no period fits, the treatment comes back
        // unchanged with dropped empty, so that seasonal_fault can name the shortage.
        seasonal_treatment kept_periods(const seasonal_treatment& s, int64_t n,
                                        std::vector<int32_t>& dropped)
        {
            dropped.clear();
            if (s.deseason != deseason_method::mstl)
                return s;
            std::vector<int32_t> kept;
            for (int32_t p : season_periods(s))
                (n < min_adjustment_cycles * int64_t{p} ? dropped : kept).push_back(p);
            if (kept.empty())
            {
                dropped.clear();
                return s;
            }
            seasonal_treatment out = s;
            // A lone survivor moves to the single period, because periods_fault refuses a list of
            // one.
            out.period = kept.size() == 1 ? kept[0] : 0;
            out.periods = kept.size() == 1 ? std::vector<int32_t>() : kept;
            return out;
        }

        bool transforms(const seasonal_treatment& s)
        {
            return s.log || s.seasonal_diff > 0 || s.deseason != deseason_method::none;
        }

        // The parts come in the order adjust applies them, as in "log, MSTL adjustment at periods
        // 24, 168"; no transform gives an empty string.
        std::string transform_name(const seasonal_treatment& s)
        {
            std::string name = s.log ? "log" : "";
            const std::string lag = std::to_string(s.period);
            if (s.seasonal_diff > 0)
                name += (name.empty() ? "" : ", ") + std::string("seasonal difference at lag ") + lag;
            if (s.deseason == deseason_method::stl)
                name += (name.empty() ? "" : ", ") + std::string("STL seasonal adjustment, period ") + lag;
            if (s.deseason == deseason_method::mstl)
            {
                const std::vector<int32_t> P = season_periods(s);
                name += std::string(name.empty() ? "" : ", ") + "MSTL adjustment at period" +
                        (P.size() > 1 ? "s " : " ");
                for (size_t j = 0; j < P.size(); ++j)
                    name += (j > 0 ? ", " : "") + std::to_string(P[j]);
            }
            return name;
        }

        int64_t seasonal_lost(const seasonal_treatment& s)
        {
            return int64_t{s.period} * s.seasonal_diff;
        }

        namespace
        {
            std::string period_list(const std::vector<int32_t>& P)
            {
                std::string out;
                for (size_t j = 0; j < P.size(); ++j)
                    out += (j > 0 ? ", " : "") + std::to_string(P[j]);
                return out;
            }

            // An empty string, or why the list of several periods cannot be taken.
            std::string periods_fault(const seasonal_treatment& s)
            {
                const std::vector<int32_t>& P = s.periods;
                if (P.size() == 1 || s.period != 0)
                    return "several periods go in the list of periods alone, one in the period";
                for (size_t j = 0; j < P.size(); ++j)
                {
                    if (P[j] < 2)
                        return "period " + std::to_string(P[j]) +
                               ": expected at least 2 observations per cycle";
                    // Strict order also rules out duplicates and puts the shortest period first,
                    // where seasonal_fault looks for it.
                    if (j > 0 && P[j] <= P[j - 1])
                        return "periods " + period_list(P) + ": expected them ascending, each once";
                }
                if (s.seasonal_diff > 0)
                    return "a seasonal difference takes one period, not " + period_list(P) +
                           ": take the seasons out with the MSTL adjustment";
                if (s.deseason != deseason_method::mstl)
                    return "several periods (" + period_list(P) +
                           ") are taken out only by the MSTL adjustment";
                return "";
            }
        }

        // The first fault found is the one returned, and later tests lean on earlier ones: the
        // list is checked before its first entry is used as the shortest period.
        std::string seasonal_fault(const seasonal_treatment& s, int64_t n)
        {
            if (!s.periods.empty())
            {
                const std::string fault = periods_fault(s);
                if (!fault.empty())
                    return fault;
            }
            if (s.period < 0 || s.period == 1)
                return "period " + std::to_string(s.period) +
                       ": expected 0 (none) or at least 2 observations per cycle";
            if (s.seasonal_diff < 0 || s.seasonal_diff > max_seasonal_diff)
                return "seasonal difference order " + std::to_string(s.seasonal_diff) +
                       ": expected 0 or 1";
            const bool stl = s.deseason != deseason_method::none;
            // Only the shortest period of a list is held to the minimum length below; the longer
            // ones that fall short are left to kept_periods.
            const int32_t S = s.periods.empty() ? s.period : s.periods[0]; // the shortest
            if ((s.seasonal_diff > 0 || stl) && S == 0)
                return std::string(stl ? "the seasonal adjustment" : "seasonal differencing") +
                       " needs a period";
            if (s.seasonal_diff > 0 && stl)
                return "a seasonal difference and a seasonal adjustment both take the season "
                       "out: choose one";
            // A phase with two values has its line through both: no remainder is left to
            // measure the noise by, and the intervals, widened by that measure, are void.
            if (stl && n < min_adjustment_cycles * int64_t{S})
                return "the seasonal adjustment needs at least three cycles (" +
                       std::string(s.periods.empty() ? "" : "of its shortest period, ") +
                       std::to_string(min_adjustment_cycles * int64_t{S}) +
                       " observations), not " + std::to_string(n) +
                       ": its smoother fits a line to each phase's values, and a line through "
                       "two of them leaves no remainder to measure the noise by";
            // One difference at lag 12 uses up 12 observations, so 13 is the fewest that leave a
            // value to fit.
            if (n <= seasonal_lost(s))
                return "a seasonal difference at lag " + std::to_string(s.period) +
                       " needs more than " + std::to_string(seasonal_lost(s)) +
                       " observations, not " + std::to_string(n);
            return "";
        }

        namespace
        {
            // The MSTL adjustment of z into a: as the STL adjustment, at the fit's scale, each
            // season then subtracted in turn, ascending.
            void adjust_by_mstl(const double* z, int64_t n, const std::vector<int32_t>& P,
                                adjusted_series& a)
            {
                const mstl_options o = mstl_adjustment_options(P);
                const int k = exact_scale_exponent(z, n);
                // The temporary scaled copy lives until the end of this statement, so the pointer
                // into it holds for the whole call.
                mstl_decomposition d = mstl(scaled_series(z, n, k).data(), n, o);
                std::vector<stl_options> seasons;
                // Goes by the periods mstl kept, not by P, since it can drop some; each entry
                // repeats the span and degree that season was smoothed with.
                for (int32_t p : d.periods)
                {
                    stl_options per = o.stl;
                    per.period = p;
                    per.seasonal = adjustment_seasonal_span;
                    seasons.push_back(per);
                }
                // The remainder is still at the scale 2^-k, so the variance is too, and
                // variance_exponent must go with it.
                a.reuse = reused_seasons(d.remainder, seasons);
                a.variance_exponent = k;
                a.series.assign(z, z + n);
                for (size_t j = 0; j < d.periods.size(); ++j)
                {
                    std::vector<double>& season = d.seasonal[j];
                    for (size_t i = 0; i < season.size(); ++i)
                    {
                        // Scaled back in place, so that the subtraction here and the cycle saved
                        // below are both on z's scale.
                        season[i] = std::ldexp(season[i], k);
                        a.series[i] = a.series[i] - season[i];
                    }
                    a.last_cycles.emplace_back(season.end() - d.periods[j], season.end());
                }
            }
        }

        // At most one of the three season branches runs. With none of them series stays empty, and
        // without a log so does logged, which adjusted_of and logged_of read as a sign to fall
        // back.
        adjusted_series adjust(const double* y, int64_t n, const seasonal_treatment& s)
        {
            adjusted_series a;
            if (s.log)
                a.logged = log_series(y, n);
            const double* z = logged_of(a, y);
            if (s.seasonal_diff > 0)
                a.series = seasonal_difference(z, n, s.period, s.seasonal_diff);
            else if (s.deseason == deseason_method::stl)
            {
                // Decomposed at the fit's scale, where its squares neither over- nor
                // underflow; the smoothers are linear, so the season scales back exactly.
                const stl_options o = adjustment_options(s.period);
                const int k = exact_scale_exponent(z, n);
                stl_decomposition d = stl(scaled_series(z, n, k).data(), n, o);
                // d.remainder stays at the reduced scale, so these variances are in units of
                // 2^(2k): with k = 3, a value of 0.5 stands for 0.5 * 64 = 32 on z's scale.
                a.season_variance = reused_season_variance(d, o);
                a.variance_exponent = k;
                for (double& v : d.seasonal)
                    v = std::ldexp(v, k);
                a.series.resize(static_cast<size_t>(n));
                for (int64_t i = 0; i < n; ++i)
                    a.series[static_cast<size_t>(i)] = z[i] - d.seasonal[static_cast<size_t>(i)];
                // Entry 0 belongs to observation n - S, which has the phase of the first forecast
                // step, and season_variance runs in the same order.
                a.last_cycle.assign(d.seasonal.end() - s.period, d.seasonal.end());
            }
            else if (s.deseason == deseason_method::mstl)
                adjust_by_mstl(z, n, season_periods(s), a);
            return a;
        }

        // The pointer is borrowed from a or from y, so it must not outlive its owner or a change
        // to a.logged.
        const double* logged_of(const adjusted_series& a, const double* y)
        {
            return a.logged.empty() ? y : a.logged.data();
        }

        const double* adjusted_of(const adjusted_series& a, const double* y)
        {
            return a.series.empty() ? logged_of(a, y) : a.series.data();
        }

        namespace
        {
            // Every bound's distance d from its forecast widened to sqrt(d^2 + z^2 v_h), at
            // the decomposition's scale 2^-k, where the variance is held (powers of two, so
            // the same bits wherever nothing over- or underflows), and the season added.
            template <typename variance_at, typename season_at>
            void reseasonalise(std::vector<double>& forecast, std::vector<interval_band>& bands,
                               int k, const variance_at& variance, const season_at& season)
            {
                // The bands go first because their distances are measured from forecasts that do
                // not hold the season yet.
                for (interval_band& b : bands)
                {
                    const double z = two_sided_normal_quantile(b.level);
                    for (size_t h = 0; h < forecast.size(); ++h)
                    {
                        // Variances add, not widths: a distance of 3 with an extra of 16 becomes
                        // sqrt(9 + 16) = 5.
                        const double extra = z * z * variance(h);
                        const double below = std::ldexp(forecast[h] - b.lower[h], -k);
                        const double above = std::ldexp(b.upper[h] - forecast[h], -k);
                        b.lower[h] = forecast[h] - std::ldexp(std::sqrt(below * below + extra), k) + season(h);
                        b.upper[h] = forecast[h] + std::ldexp(std::sqrt(above * above + extra), k) + season(h);
                    }
                }
                for (size_t h = 0; h < forecast.size(); ++h)
                    forecast[h] = forecast[h] + season(h);
            }
        }

        // Undoes adjust in reverse: the season was taken from the logged series, so it is added,
        // and the bands widened, before exp is applied.
        void restore(const seasonal_treatment& s, const adjusted_series& a,
                     std::vector<double>& forecast, std::vector<interval_band>& bands)
        {
            // Step h (0-based) is observation n + h, of the phase of n - S + h mod S.
            if (s.deseason == deseason_method::stl)
            {
                const size_t S = a.last_cycle.size();
                reseasonalise(
                    forecast, bands, a.variance_exponent,
                    [&](size_t h) { return a.season_variance[h % S]; },
                    [&](size_t h) { return a.last_cycle[h % S]; });
            }
            if (s.deseason == deseason_method::mstl)
                reseasonalise(
                    forecast, bands, a.variance_exponent,
                    [&](size_t h) { return reuse_variance(a.reuse, static_cast<int64_t>(h)); },
                    [&](size_t h) {
                        double sum = 0.0;
                        for (size_t j = 0; j < a.last_cycles.size(); ++j)
                        {
                            // Each season wraps at its own length: with cycles of 24 and 168, step
                            // 30 takes entries 6 and 30.
                            const std::vector<double>& c = a.last_cycles[j];
                            // Starting from the first value instead of adding it to 0.0 keeps even
                            // a -0.0, so one season gives its stored value bit for bit, as in the
                            // STL branch.
                            sum = j == 0 ? c[h % c.size()] : sum + c[h % c.size()];
                        }
                        return sum;
                    });
            if (s.log)
            {
                // exp is increasing, so lower and upper bounds do not cross, though a band even
                // about its forecast on the log scale becomes wider above than below.
                exp_in_place(forecast);
                for (interval_band& b : bands)
                {
                    exp_in_place(b.lower);
                    exp_in_place(b.upper);
                }
            }
        }
    }
}
