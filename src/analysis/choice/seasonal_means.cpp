#include "seasonal_means.h"

#include "analysis/dlib_linear_algebra.h"

#include <boost/math/distributions/fisher_f.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // Observation t on the trend's pieces: weight 1 - w on knot j, w on knot j + 1.
            struct knot_weights
            {
                int64_t j;
                double w;
            };

            knot_weights weights_at(int64_t t, int64_t n, int64_t k)
            {
                const double u = static_cast<double>(t * k) / static_cast<double>(n - 1);
                const int64_t j = std::min(static_cast<int64_t>(u), k - 1);
                return {j, u - static_cast<double>(j)};
            }

            // The Cholesky factor of the symmetric tridiagonal B^T B (diagonal d, the one
            // beside it o), and solves with it; false where it is not positive definite.
            struct tridiagonal_factor
            {
                std::vector<double> l, e; // L's diagonal and the one below it

                bool factor(const std::vector<double>& d, const std::vector<double>& o)
                {
                    const size_t m = d.size();
                    l.assign(m, 0.0);
                    e.assign(m, 0.0);
                    for (size_t i = 0; i < m; ++i)
                    {
                        e[i] = i > 0 ? o[i - 1] / l[i - 1] : 0.0;
                        const double pivot = d[i] - e[i] * e[i];
                        if (!(pivot > 0.0))
                            return false;
                        l[i] = std::sqrt(pivot);
                    }
                    return true;
                }

                // v := (L L^T)^-1 v
                void solve(std::vector<double>& v) const
                {
                    const size_t m = v.size();
                    for (size_t i = 0; i < m; ++i)
                        v[i] = (v[i] - (i > 0 ? e[i] * v[i - 1] : 0.0)) / l[i];
                    for (size_t i = m; i-- > 0;)
                        v[i] = (v[i] - (i + 1 < m ? e[i + 1] * v[i + 1] : 0.0)) / l[i];
                }
            };

            double dot(const std::vector<double>& a, const std::vector<double>& b)
            {
                double sum = 0.0;
                for (size_t i = 0; i < a.size(); ++i)
                    sum = sum + a[i] * b[i];
                return sum;
            }

            // The normal equations of the trend's pieces and the phases' indicators: B^T B
            // (diagonal d, the one beside it o), B^T y, and per phase p >= 1 (phase 0 is the
            // one the trend's constant stands for) M_p = B^T D_p and its count of observations.
            struct trend_equations
            {
                std::vector<double> d, o, by;
                std::vector<std::vector<double>> M;
                std::vector<double> count;
            };

            trend_equations trend_equations_of(const double* y, int64_t n, int32_t S, int64_t k)
            {
                const size_t knots = static_cast<size_t>(k + 1), phases = static_cast<size_t>(S - 1);
                trend_equations e{std::vector<double>(knots, 0.0), std::vector<double>(knots - 1, 0.0),
                                   std::vector<double>(knots, 0.0),
                                   std::vector<std::vector<double>>(phases, std::vector<double>(knots, 0.0)),
                                   std::vector<double>(phases, 0.0)};
                for (int64_t t = 0; t < n; ++t)
                {
                    const knot_weights q = weights_at(t, n, k);
                    const size_t j = static_cast<size_t>(q.j);
                    e.d[j] = e.d[j] + (1.0 - q.w) * (1.0 - q.w);
                    e.d[j + 1] = e.d[j + 1] + q.w * q.w;
                    e.o[j] = e.o[j] + (1.0 - q.w) * q.w;
                    e.by[j] = e.by[j] + (1.0 - q.w) * y[t];
                    e.by[j + 1] = e.by[j + 1] + q.w * y[t];
                    const int64_t p = t % S;
                    if (p == 0)
                        continue;
                    std::vector<double>& m = e.M[static_cast<size_t>(p - 1)];
                    m[j] = m[j] + (1.0 - q.w);
                    m[j + 1] = m[j + 1] + q.w;
                    e.count[static_cast<size_t>(p - 1)] += 1.0;
                }
                return e;
            }

            // The residuals r of the trend fit (its coefficients trend), their sum of squares,
            // their sums per phase p >= 1, and the largest |y|.
            struct trend_residuals
            {
                std::vector<double> r, b;
                double rss0 = 0.0, largest = 0.0;
            };

            trend_residuals residuals_of(const double* y, int64_t n, int32_t S, int64_t k,
                                         const std::vector<double>& trend)
            {
                trend_residuals out;
                out.r.assign(static_cast<size_t>(n), 0.0);
                out.b.assign(static_cast<size_t>(S - 1), 0.0);
                for (int64_t t = 0; t < n; ++t)
                {
                    const knot_weights q = weights_at(t, n, k);
                    const size_t j = static_cast<size_t>(q.j);
                    const double v = y[t] - ((1.0 - q.w) * trend[j] + q.w * trend[j + 1]);
                    out.r[static_cast<size_t>(t)] = v;
                    out.rss0 = out.rss0 + v * v;
                    out.largest = std::fmax(out.largest, std::fabs(y[t]));
                    if (t % S != 0)
                        out.b[static_cast<size_t>(t % S - 1)] += v;
                }
                return out;
            }

            // The indicators' coefficients x from G x = g: G = D~^T D~ = diag(count) - M^T C
            // for the indicators less their trend fits C, and g = D~^T r = D^T r, since r is
            // orthogonal to B. M_p^T C_q and M_q^T C_p differ by rounding, and the
            // factorisation takes only an exactly symmetric G: one is formed and mirrored.
            // False where G is not positive definite.
            bool indicator_coefficients(const trend_equations& e,
                                        const std::vector<std::vector<double>>& C,
                                        const std::vector<double>& b, dlib::matrix<double, 0, 1>& x)
            {
                const size_t phases = e.M.size();
                dlib::matrix<double> G(static_cast<long>(phases), static_cast<long>(phases));
                dlib::matrix<double, 0, 1> g(static_cast<long>(phases));
                for (size_t p = 0; p < phases; ++p)
                {
                    for (size_t q = 0; q <= p; ++q)
                    {
                        const double v = (p == q ? e.count[p] : 0.0) - dot(e.M[p], C[q]);
                        G(static_cast<long>(p), static_cast<long>(q)) = v;
                        G(static_cast<long>(q), static_cast<long>(p)) = v;
                    }
                    g(static_cast<long>(p)) = b[p];
                }
                const dlib::cholesky_decomposition<dlib::matrix<double>> chol(G);
                if (!chol.is_spd())
                    return false;
                x = chol.solve(g);
                return true;
            }

            // The residual sum of squares of the full fit, r - D~ x = r - x_phase + B sum_p
            // x_p C_p, summed in squares directly rather than as RSS0 less the part explained,
            // which would cancel where the season explains nearly everything.
            double full_fit_rss(const trend_residuals& tr, int64_t n, int32_t S, int64_t k,
                                const std::vector<std::vector<double>>& C,
                                const dlib::matrix<double, 0, 1>& x)
            {
                std::vector<double> a(static_cast<size_t>(k + 1), 0.0);
                for (size_t p = 0; p < C.size(); ++p)
                    for (size_t j = 0; j < a.size(); ++j)
                        a[j] = a[j] + x(static_cast<long>(p)) * C[p][j];
                double rss1 = 0.0;
                for (int64_t t = 0; t < n; ++t)
                {
                    const knot_weights q = weights_at(t, n, k);
                    const size_t j = static_cast<size_t>(q.j);
                    const double season = t % S != 0 ? x(static_cast<long>(t % S - 1)) : 0.0;
                    const double v = tr.r[static_cast<size_t>(t)] - season +
                                     ((1.0 - q.w) * a[j] + q.w * a[j + 1]);
                    rss1 = rss1 + v * v;
                }
                return rss1;
            }
        }

        seasonal_means_f seasonal_means_test(const double* y, int64_t n, int32_t S, int64_t span)
        {
            seasonal_means_f f;
            const int64_t k = std::max<int64_t>(1, (2 * (n - 1) + span) / (2 * span));
            f.trend_pieces = k;
            f.df_season = S - 1;
            f.df_residual = n - k - S;
            if (f.df_residual < 1)
                return f;
            trend_equations e = trend_equations_of(y, n, S, k);
            tridiagonal_factor L;
            if (!L.factor(e.d, e.o))
                return f;
            // The trend fit of y, and of each indicator: C_p = (B^T B)^-1 M_p.
            L.solve(e.by);
            std::vector<std::vector<double>> C = e.M;
            for (std::vector<double>& c : C)
                L.solve(c);
            const trend_residuals tr = residuals_of(y, n, S, k, e.by);
            dlib::matrix<double, 0, 1> x;
            if (!indicator_coefficients(e, C, tr.b, x))
                return f;
            const double rss1 = full_fit_rss(tr, n, S, k, C, x);
            f.measured = true;
            // A series on the trend leaves residuals of a few rounding errors of its largest
            // value, whose F would be noise: below 64 of them per observation, none is left.
            const double rounding = 64.0 * std::numeric_limits<double>::epsilon() * tr.largest;
            const double explained = tr.rss0 - rss1;
            if (tr.rss0 <= static_cast<double>(n) * rounding * rounding || !(explained > 0.0))
                return f;
            if (!(rss1 > 0.0))
            {
                f.statistic = std::numeric_limits<double>::infinity();
                f.p_value = 0.0;
                return f;
            }
            f.statistic = (explained / static_cast<double>(f.df_season)) /
                          (rss1 / static_cast<double>(f.df_residual));
            f.p_value = boost::math::cdf(boost::math::complement(
                boost::math::fisher_f_distribution<double>(static_cast<double>(f.df_season),
                                                           static_cast<double>(f.df_residual)),
                f.statistic));
            return f;
        }
    }
}
