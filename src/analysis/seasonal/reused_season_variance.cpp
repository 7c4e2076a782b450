#include "reused_season_variance.h"

#include "loess.h"

#include <algorithm>
#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // |e_x - L_x|^2 and |L_x|^2 of the loess row of position x of m: the fits at x of
            // the unit vectors within span of x, in that order (the others are 0 there).
            struct row_norms
            {
                double residual = 0.0;
                double weights = 0.0;
            };

            row_norms loess_row_norms(int64_t m, int64_t span, int32_t degree, int64_t x,
                                      std::vector<double>& row)
            {
                row_norms r;
                int64_t first = 0;
                const bool fitted = loess_row(m, span, degree, x, first, row);
                const int64_t last = first + static_cast<int64_t>(row.size()) - 1;
                for (int64_t i = std::max<int64_t>(0, x - span); i <= std::min(m - 1, x + span); ++i)
                {
                    // Where no weight reaches, the value itself.
                    double l = i == x ? 1.0 : 0.0;
                    if (fitted)
                        l = i >= first && i <= last ? row[static_cast<size_t>(i - first)] : 0.0;
                    const double e = (i == x ? 1.0 : 0.0) - l;
                    r.residual = r.residual + e * e;
                    r.weights = r.weights + l * l;
                }
                return r;
            }

            // The sum of |e_x - L_x|^2 over the rows of a loess of span and degree over m
            // positions. Rows a span away from both ends share one neighbourhood shape, so
            // one of them stands for all. With end, |L_{m-1}|^2 goes there.
            double kept_sum(int64_t m, int64_t span, int32_t degree, std::vector<double>& row,
                            double* end)
            {
                double sum = 0.0;
                const int64_t first_inner = span, after_inner = m - span;
                for (int64_t x = 0; x < m; ++x)
                {
                    if (x > first_inner && x < after_inner)
                        continue;
                    const row_norms r = loess_row_norms(m, span, degree, x, row);
                    const int64_t times = x == first_inner && after_inner > first_inner
                                              ? after_inner - first_inner : 1;
                    sum = sum + static_cast<double>(times) * r.residual;
                    if (end && x == m - 1)
                        *end = r.weights;
                }
                return sum;
            }
        }

        season_reuse reused_seasons(const std::vector<double>& remainder,
                                    const std::vector<stl_options>& seasons)
        {
            const int64_t n = static_cast<int64_t>(remainder.size());
            std::vector<double> row; // one loess row at a time
            season_reuse r;
            for (size_t k = 0; k < seasons.size(); ++k)
            {
                const stl_options& o = seasons[k];
                const int64_t S = o.period;
                std::vector<double> end_weights(static_cast<size_t>(S));
                double seasonal_kept = 0.0; // sum over every row of |e_t - L_t|^2
                for (int64_t j = 0; j < S; ++j)
                    seasonal_kept = seasonal_kept + kept_sum((n - 1 - j) / S + 1, o.seasonal,
                                                             o.seasonal_degree, row,
                                                             &end_weights[static_cast<size_t>(j)]);
                const double kept = seasonal_kept / static_cast<double>(n);
                r.kept = k == 0 ? kept : r.kept * kept;
                std::vector<double> last(static_cast<size_t>(S));
                for (int64_t i = 0; i < S; ++i)
                    last[static_cast<size_t>(i)] = end_weights[static_cast<size_t>((n - S + i) % S)];
                r.end_weights.push_back(std::move(last));
            }
            // The trend smooths what the seasonal smoothers left and keeps its own share of it.
            const stl_options& o = seasons.back();
            const double trend_kept =
                kept_sum(n, trend_span(o), o.trend_degree, row, nullptr) / static_cast<double>(n);
            double squares = 0.0;
            for (int64_t t = 0; t < n; ++t)
                squares = squares + remainder[static_cast<size_t>(t)] * remainder[static_cast<size_t>(t)];
            const double both = r.kept * trend_kept * static_cast<double>(n);
            r.sigma2 = both > 0.0 ? squares / both : 0.0;
            return r;
        }

        double reuse_variance(const season_reuse& r, int64_t h)
        {
            // The first season's weight alone for one season, so that its sum keeps the
            // order of 1 + |L_end|^2 - c.
            double ends = 0.0;
            for (size_t k = 0; k < r.end_weights.size(); ++k)
            {
                const std::vector<double>& e = r.end_weights[k];
                const double w = e[static_cast<size_t>(h % static_cast<int64_t>(e.size()))];
                ends = k == 0 ? w : ends + w;
            }
            const double v = r.sigma2 * (1.0 + ends - r.kept);
            return std::isnan(v) ? v : std::max(v, 0.0);
        }

        std::vector<double> reused_season_variance(const stl_decomposition& d,
                                                   const stl_options& o)
        {
            const season_reuse r = reused_seasons(d.remainder, {o});
            std::vector<double> out(static_cast<size_t>(o.period));
            for (int64_t i = 0; i < o.period; ++i)
                out[static_cast<size_t>(i)] = reuse_variance(r, i);
            return out;
        }
    }
}
