/*
 * Fits a local mean or line by tricube-weighted least squares to values at integer positions. Each
 * fit first settles its window and bandwidth, then sums the weights and their centre, then sums
 * again about that centre. loess_smooth runs loess_at at every position, while loess_row repeats
 * the same arithmetic in the same order on unit vectors, so a change to the sums or the slope test
 * in one must be made in the other.
 */
#include "loess.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            struct neighbourhood
            {
                int64_t left;    // first position taken
                int64_t right;   // last position taken
                double lambda;   // where the tricube reaches 0
            };

            // The window is centred on x, then slid back inside 0 .. m - 1 at either end rather
            // than cut short, so it still holds span positions. With m = 10 and span = 5, x = 1
            // takes 0 .. 4 and lambda 3, and x = 9 takes 5 .. 9 and lambda 4.
            neighbourhood neighbourhood_of(int64_t m, int64_t span, int64_t x)
            {
                neighbourhood h{0, m - 1, 0.0};
                if (span < m)
                {
                    h.left = x - (span - 1) / 2;
                    if (h.left < 0)
                        h.left = 0;
                    if (h.left > m - span)
                        h.left = m - span;
                    h.right = h.left + span - 1;
                }
                const int64_t farthest = x - h.left > h.right - x ? x - h.left : h.right - x;
                h.lambda = static_cast<double>(farthest);
                // With m = 5, span = 10 and x = 2, lambda grows from 2 to 4, so the end positions
                // weigh about 0.67 instead of 0.
                if (span > m)
                    h.lambda = h.lambda * static_cast<double>(span) / static_cast<double>(m);
                return h;
            }

            double tricube(double u)
            {
                // Negated so that NaN also gives 0: a single value fitted at its own position has
                // lambda 0, and 0 / 0 reaches here.
                if (!(u < 1.0))
                    return 0.0;
                const double c = 1.0 - u * u * u;
                return c * c * c;
            }

            double weight(const neighbourhood& h, const double* robustness, int64_t i, int64_t x)
            {
                const int64_t d = i > x ? i - x : x - i;
                const double w = tricube(static_cast<double>(d) / h.lambda);
                return robustness ? w * robustness[i] : w;
            }

            // The neighbourhood's total weight and weighted mean position; false where the
            // weights sum to nothing.
            bool weighted_centre(const neighbourhood& h, const double* robustness, int64_t x,
                                 double& sum_w, double& x_bar)
            {
                double sum_wx = 0.0;
                sum_w = 0.0;
                for (int64_t i = h.left; i <= h.right; ++i)
                {
                    const double w = weight(h, robustness, i, x);
                    sum_w = sum_w + w;
                    sum_wx = sum_wx + w * static_cast<double>(i);
                }
                if (!(sum_w > 0.0))
                    return false;
                x_bar = sum_wx / sum_w;
                return true;
            }
        }

        bool loess_at(const double* v, int64_t m, int64_t span, int32_t degree,
                      const double* robustness, int64_t x, double& fit)
        {
            const neighbourhood h = neighbourhood_of(m, span, x);
            double sum_w = 0.0, x_bar = 0.0;
            if (!weighted_centre(h, robustness, x, sum_w, x_bar))
                return false;
            double sum_wv = 0.0, sum_wdd = 0.0, sum_wdv = 0.0;
            for (int64_t i = h.left; i <= h.right; ++i)
            {
                const double w = weight(h, robustness, i, x);
                // Measured from the weighted centre, the w dx sum to 0 apart from rounding, so the
                // slope is sum_wdv / sum_wdd without taking the mean of v off first.
                const double dx = static_cast<double>(i) - x_bar;
                sum_wv = sum_wv + w * v[i];
                sum_wdd = sum_wdd + w * dx * dx;
                sum_wdv = sum_wdv + w * dx * v[i];
            }
            fit = sum_wv / sum_w;
            // A slope from positions spread by under a thousandth of the series' range is
            // noise, so such a neighbourhood gets its weighted mean.
            const double range = static_cast<double>(m - 1);
            if (degree == 1 && std::sqrt(sum_wdd / sum_w) > 0.001 * range)
                fit = fit + (static_cast<double>(x) - x_bar) * (sum_wdv / sum_wdd);
            return true;
        }

        bool loess_row(int64_t m, int64_t span, int32_t degree, int64_t x, int64_t& first,
                       std::vector<double>& weights)
        {
            const neighbourhood h = neighbourhood_of(m, span, x);
            weights.clear();
            first = h.left;
            double sum_w = 0.0, x_bar = 0.0;
            if (!weighted_centre(h, nullptr, x, sum_w, x_bar))
                return false;
            double sum_wdd = 0.0;
            for (int64_t i = h.left; i <= h.right; ++i)
            {
                const double w = weight(h, nullptr, i, x);
                const double dx = static_cast<double>(i) - x_bar;
                sum_wdd = sum_wdd + w * dx * dx;
            }
            const double range = static_cast<double>(m - 1);
            const bool slope = degree == 1 && std::sqrt(sum_wdd / sum_w) > 0.001 * range;
            for (int64_t i = h.left; i <= h.right; ++i)
            {
                // loess_at's sums on the unit vector at i: w_i alone and w_i dx_i alone.
                const double w = weight(h, nullptr, i, x);
                const double dx = static_cast<double>(i) - x_bar;
                double fit = w / sum_w;
                // Bracketed as w dx over sum_wdd to follow loess_at's sum_wdv / sum_wdd; another
                // grouping could round differently.
                if (slope)
                    fit = fit + (static_cast<double>(x) - x_bar) * ((w * dx) / sum_wdd);
                weights.push_back(fit);
            }
            return true;
        }

        void loess_smooth(const double* v, int64_t m, int64_t span, int32_t degree,
                          const double* robustness, double* out)
        {
            // Later fits still read v, so writing the results over it would feed smoothed values
            // into them.
            for (int64_t x = 0; x < m; ++x)
                if (!loess_at(v, m, span, degree, robustness, x, out[x]))
                    out[x] = v[x];
        }
    }
}
