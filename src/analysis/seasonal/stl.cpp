#include "stl.h"

#include "analysis/analysis_error.h"
#include "loess.h"

#include <algorithm>
#include <cmath>
#include <string>

// Cleveland, Cleveland, McRae and Terpenning (1990): an inner loop that alternates a
// seasonal smoothing of the detrended series with a trend smoothing of the deseasonalised
// one, and an outer loop that downweights observations with large remainders. Every loess
// is evaluated at every point, never interpolated between fitted ones.
namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // The spans in 64 bits, defaults filled in, so that no product of them overflows.
            struct stl_plan
            {
                int64_t n, period, seasonal, trend, low_pass;
                int32_t seasonal_degree, trend_degree, low_pass_degree, inner, outer;
            };

            struct stl_work
            {
                std::vector<double> detrended, deseasonalised, subseries, subseries_weights,
                    subseries_fit, cycle, average_1, average_2, average_3, low_pass, residual;
            };

            int64_t least_odd_at_least(int64_t v) { return v % 2 == 0 ? v + 1 : v; }

            // The least integer >= 1.5 period / (1 - 1.5 / seasonal) = 3 p s / (2 s - 3), in
            // integers so that no rounding decides it; p, s < 2^31 keep 3 p s below 2^64.
            int64_t default_trend_span(int64_t period, int64_t seasonal)
            {
                const uint64_t p = static_cast<uint64_t>(period), s = static_cast<uint64_t>(seasonal);
                const uint64_t d = 2 * s - 3;
                return least_odd_at_least(static_cast<int64_t>((3 * p * s + d - 1) / d));
            }

            void check_span(const char* name, int32_t span, int32_t least, bool zero_allowed)
            {
                if ((zero_allowed && span == 0) || (span >= least && span % 2 == 1))
                    return;
                throw analysis_error(std::string("the ") + name + " span must be odd and at least " +
                                     std::to_string(least) + (zero_allowed ? " (or 0 for its default)" : "") +
                                     ", not " + std::to_string(span));
            }

            void check_degree(const char* name, int32_t degree)
            {
                if (degree != 0 && degree != 1)
                    throw analysis_error(std::string("the ") + name + " degree must be 0 or 1, not " +
                                         std::to_string(degree));
            }

            stl_plan plan_of(const double* y, int64_t n, const stl_options& o)
            {
                if (o.period < 2)
                    throw analysis_error("the period must be at least 2, not " + std::to_string(o.period));
                // Fewer than seven points a cycle-subseries smooth follows the noise as closely
                // as the season.
                check_span("seasonal", o.seasonal, 7, false);
                check_span("trend", o.trend, 3, true);
                check_span("low-pass", o.low_pass, 3, true);
                check_degree("seasonal", o.seasonal_degree);
                check_degree("trend", o.trend_degree);
                check_degree("low-pass", o.low_pass_degree);
                if (o.inner < 1)
                    throw analysis_error("the inner loop needs at least 1 pass, not " + std::to_string(o.inner));
                if (o.outer < 0)
                    throw analysis_error("the robustness passes cannot be negative: " + std::to_string(o.outer));
                if (n < 2 * static_cast<int64_t>(o.period))
                    throw analysis_error("a decomposition with period " + std::to_string(o.period) +
                                         " needs at least " + std::to_string(2 * static_cast<int64_t>(o.period)) +
                                         " observations, not " + std::to_string(n));
                for (int64_t i = 0; i < n; ++i)
                    if (!std::isfinite(y[i]))
                        throw analysis_error("observation " + std::to_string(i + 1) +
                                             " is not a finite number; a decomposition needs every value");
                stl_plan p{n, o.period, o.seasonal, o.trend, o.low_pass, o.seasonal_degree,
                           o.trend_degree, o.low_pass_degree, o.inner, o.outer};
                if (p.low_pass == 0)
                    p.low_pass = least_odd_at_least(p.period);
                if (p.trend == 0)
                    p.trend = default_trend_span(p.period, p.seasonal);
                return p;
            }

            // out[i] = mean of in[i .. i+length-1], for the m - length + 1 full windows.
            void moving_average(const std::vector<double>& in, int64_t m, int64_t length,
                                std::vector<double>& out)
            {
                for (int64_t i = 0; i + length <= m; ++i)
                {
                    double sum = 0.0;
                    for (int64_t j = i; j < i + length; ++j)
                        sum = sum + in[static_cast<size_t>(j)];
                    out[static_cast<size_t>(i)] = sum / static_cast<double>(length);
                }
            }

            // Each cycle-subseries (observations j, j + period, ...) smoothed, and its smooth
            // carried one cycle beyond either end, into cycle[0 .. n + 2 period - 1], where
            // cycle[period + t] belongs to observation t.
            void smooth_cycle_subseries(const stl_plan& p, const double* robustness, stl_work& w)
            {
                for (int64_t j = 0; j < p.period; ++j)
                {
                    const int64_t k = (p.n - 1 - j) / p.period + 1;
                    for (int64_t m = 0; m < k; ++m)
                    {
                        const size_t t = static_cast<size_t>(j + m * p.period);
                        w.subseries[static_cast<size_t>(m)] = w.detrended[t];
                        if (robustness)
                            w.subseries_weights[static_cast<size_t>(m)] = robustness[t];
                    }
                    const double* r = robustness ? w.subseries_weights.data() : nullptr;
                    double* fit = w.subseries_fit.data() + 1;
                    loess_smooth(w.subseries.data(), k, p.seasonal, p.seasonal_degree, r, fit);
                    // With no weight near an end, the end's own smooth is carried out.
                    if (!loess_at(w.subseries.data(), k, p.seasonal, p.seasonal_degree, r, -1, fit[-1]))
                        fit[-1] = fit[0];
                    if (!loess_at(w.subseries.data(), k, p.seasonal, p.seasonal_degree, r, k, fit[k]))
                        fit[k] = fit[k - 1];
                    for (int64_t m = 0; m < k + 2; ++m)
                        w.cycle[static_cast<size_t>(j + m * p.period)] = w.subseries_fit[static_cast<size_t>(m)];
                }
            }

            // Moving averages of lengths period, period and 3 take the n + 2 period values of
            // cycle down to n, centred on the observations, and a loess smooths them.
            void low_pass_filter(const stl_plan& p, stl_work& w)
            {
                moving_average(w.cycle, p.n + 2 * p.period, p.period, w.average_1);
                moving_average(w.average_1, p.n + p.period + 1, p.period, w.average_2);
                moving_average(w.average_2, p.n + 2, 3, w.average_3);
                loess_smooth(w.average_3.data(), p.n, p.low_pass, p.low_pass_degree, nullptr,
                             w.low_pass.data());
            }

            void inner_pass(const double* y, const stl_plan& p, const double* robustness,
                            stl_work& w, stl_decomposition& d)
            {
                const size_t n = static_cast<size_t>(p.n);
                for (size_t i = 0; i < n; ++i)
                    w.detrended[i] = y[i] - d.trend[i];
                smooth_cycle_subseries(p, robustness, w);
                low_pass_filter(p, w);
                // The low-pass removes what of the smoothed subseries is trend, not season.
                for (size_t i = 0; i < n; ++i)
                    d.seasonal[i] = w.cycle[static_cast<size_t>(p.period) + i] - w.low_pass[i];
                for (size_t i = 0; i < n; ++i)
                    w.deseasonalised[i] = y[i] - d.seasonal[i];
                loess_smooth(w.deseasonalised.data(), p.n, p.trend, p.trend_degree, robustness,
                             d.trend.data());
            }

            // The bisquare of |remainder| / (6 median |remainder|). Within a thousandth of
            // either end it is taken as 1 or 0, as R's stl, our peer, takes it, so that the
            // two agree to rounding. Remainders of a series that the decomposition fits
            // exactly are rounding noise, and weights drawn from noise can leave a
            // neighbourhood one point to extrapolate from, so the scale is never below 1e-10
            // of the largest |y|, a thousand times any rounding of these sums and far below
            // any remainder of measured data.
            void robustness_weights(const double* y, const stl_plan& p, stl_work& w,
                                    stl_decomposition& d)
            {
                const size_t n = static_cast<size_t>(p.n);
                for (size_t i = 0; i < n; ++i)
                    w.residual[i] = std::fabs(y[i] - d.seasonal[i] - d.trend[i]);
                std::vector<double> sorted(w.residual);
                const size_t upper = n / 2;
                std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(upper), sorted.end());
                double median = sorted[upper];
                if (n % 2 == 0)
                {
                    const double lower = *std::max_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(upper));
                    median = (lower + median) / 2.0;
                }
                double largest = 0.0;
                for (size_t i = 0; i < n; ++i)
                    largest = std::fmax(largest, std::fabs(y[i]));
                const double h = std::fmax(6.0 * median, 1e-10 * largest);
                for (size_t i = 0; i < n; ++i)
                {
                    // h = 0 only for a series of zeros, which every remainder then matches.
                    const double u = h > 0.0 ? w.residual[i] / h : 0.0;
                    const double c = 1.0 - u * u;
                    d.weights[i] = u <= 0.001 ? 1.0 : (u <= 0.999 ? c * c : 0.0);
                }
            }
        }

        int64_t trend_span(const stl_options& options)
        {
            return options.trend != 0 ? options.trend
                                      : default_trend_span(options.period, options.seasonal);
        }

        stl_decomposition stl(const double* y, int64_t n, const stl_options& options)
        {
            const stl_plan p = plan_of(y, n, options);
            const size_t un = static_cast<size_t>(n), period = static_cast<size_t>(p.period);
            const size_t longest_subseries = (un - 1) / period + 1;
            stl_work w;
            w.detrended.resize(un);
            w.deseasonalised.resize(un);
            w.subseries.resize(longest_subseries);
            w.subseries_weights.resize(longest_subseries);
            w.subseries_fit.resize(longest_subseries + 2);
            w.cycle.resize(un + 2 * period);
            w.average_1.resize(un + period + 1);
            w.average_2.resize(un + 2);
            w.average_3.resize(un);
            w.low_pass.resize(un);
            w.residual.resize(un);

            stl_decomposition d;
            d.seasonal.assign(un, 0.0);
            d.trend.assign(un, 0.0);
            d.weights.assign(un, 1.0);
            // The first pass weighs every observation alike; each robustness pass then runs the
            // inner loop again with the weights of the decomposition before it.
            for (int32_t outer = 0; outer <= p.outer; ++outer)
            {
                if (outer > 0)
                    robustness_weights(y, p, w, d);
                const double* robustness = outer > 0 ? d.weights.data() : nullptr;
                for (int32_t inner = 0; inner < p.inner; ++inner)
                    inner_pass(y, p, robustness, w, d);
            }
            d.remainder.resize(un);
            for (size_t i = 0; i < un; ++i)
                d.remainder[i] = y[i] - d.seasonal[i] - d.trend[i];
            return d;
        }

        double seasonal_strength(const stl_decomposition& d)
        {
            const size_t n = d.remainder.size();
            double sum_r = 0.0, sum_sr = 0.0;
            for (size_t i = 0; i < n; ++i)
            {
                sum_r = sum_r + d.remainder[i];
                sum_sr = sum_sr + (d.seasonal[i] + d.remainder[i]);
            }
            const double mean_r = sum_r / static_cast<double>(n);
            const double mean_sr = sum_sr / static_cast<double>(n);
            double ss_r = 0.0, ss_sr = 0.0;
            for (size_t i = 0; i < n; ++i)
            {
                const double r = d.remainder[i] - mean_r;
                const double sr = (d.seasonal[i] + d.remainder[i]) - mean_sr;
                ss_r = ss_r + r * r;
                ss_sr = ss_sr + sr * sr;
            }
            // The divisors n - 1 cancel. With no variation left by the trend there is no season.
            if (!(ss_sr > 0.0))
                return 0.0;
            const double strength = 1.0 - ss_r / ss_sr;
            return strength > 0.0 ? strength : 0.0;
        }
    }
}
