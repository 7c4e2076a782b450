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

        bool transforms(const seasonal_treatment& s)
        {
            return s.log || s.seasonal_diff > 0 || s.deseason != deseason_method::none;
        }

        std::string transform_name(const seasonal_treatment& s)
        {
            std::string name = s.log ? "log" : "";
            const std::string lag = std::to_string(s.period);
            if (s.seasonal_diff > 0)
                name += (name.empty() ? "" : ", ") + std::string("seasonal difference at lag ") + lag;
            if (s.deseason == deseason_method::stl)
                name += (name.empty() ? "" : ", ") + std::string("STL seasonal adjustment, period ") + lag;
            return name;
        }

        int64_t seasonal_lost(const seasonal_treatment& s)
        {
            return int64_t{s.period} * s.seasonal_diff;
        }

        std::string seasonal_fault(const seasonal_treatment& s, int64_t n)
        {
            if (s.period < 0 || s.period == 1)
                return "period " + std::to_string(s.period) +
                       ": expected 0 (none) or at least 2 observations per cycle";
            if (s.seasonal_diff < 0 || s.seasonal_diff > max_seasonal_diff)
                return "seasonal difference order " + std::to_string(s.seasonal_diff) +
                       ": expected 0 or 1";
            const bool stl = s.deseason == deseason_method::stl;
            if ((s.seasonal_diff > 0 || stl) && s.period == 0)
                return std::string(stl ? "the seasonal adjustment" : "seasonal differencing") +
                       " needs a period";
            if (s.seasonal_diff > 0 && stl)
                return "a seasonal difference and a seasonal adjustment both take the season "
                       "out: choose one";
            // A phase with two values has its line through both: no remainder is left to
            // measure the noise by, and the intervals, widened by that measure, are void.
            if (stl && n < min_adjustment_cycles * int64_t{s.period})
                return "the seasonal adjustment needs at least three cycles (" +
                       std::to_string(min_adjustment_cycles * int64_t{s.period}) +
                       " observations), not " + std::to_string(n) +
                       ": its smoother fits a line to each phase's values, and a line through "
                       "two of them leaves no remainder to measure the noise by";
            if (n <= seasonal_lost(s))
                return "a seasonal difference at lag " + std::to_string(s.period) +
                       " needs more than " + std::to_string(seasonal_lost(s)) +
                       " observations, not " + std::to_string(n);
            return "";
        }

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
                a.season_variance = reused_season_variance(d, o);
                a.variance_exponent = k;
                for (double& v : d.seasonal)
                    v = std::ldexp(v, k);
                a.series.resize(static_cast<size_t>(n));
                for (int64_t i = 0; i < n; ++i)
                    a.series[static_cast<size_t>(i)] = z[i] - d.seasonal[static_cast<size_t>(i)];
                a.last_cycle.assign(d.seasonal.end() - s.period, d.seasonal.end());
            }
            return a;
        }

        const double* logged_of(const adjusted_series& a, const double* y)
        {
            return a.logged.empty() ? y : a.logged.data();
        }

        const double* adjusted_of(const adjusted_series& a, const double* y)
        {
            return a.series.empty() ? logged_of(a, y) : a.series.data();
        }

        void restore(const seasonal_treatment& s, const adjusted_series& a,
                     std::vector<double>& forecast, std::vector<interval_band>& bands)
        {
            if (s.deseason == deseason_method::stl)
            {
                // Step h (0-based) is observation n + h, of the phase of n - S + h mod S.
                // The widths are combined at the decomposition's scale, where the variance
                // is held: powers of two, so the same bits wherever nothing over- or underflows.
                const size_t S = a.last_cycle.size();
                const int k = a.variance_exponent;
                for (interval_band& b : bands)
                {
                    const double z = two_sided_normal_quantile(b.level);
                    for (size_t h = 0; h < forecast.size(); ++h)
                    {
                        const double extra = z * z * a.season_variance[h % S];
                        const double below = std::ldexp(forecast[h] - b.lower[h], -k);
                        const double above = std::ldexp(b.upper[h] - forecast[h], -k);
                        b.lower[h] = forecast[h] - std::ldexp(std::sqrt(below * below + extra), k) + a.last_cycle[h % S];
                        b.upper[h] = forecast[h] + std::ldexp(std::sqrt(above * above + extra), k) + a.last_cycle[h % S];
                    }
                }
                for (size_t h = 0; h < forecast.size(); ++h)
                    forecast[h] = forecast[h] + a.last_cycle[h % S];
            }
            if (s.log)
            {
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
