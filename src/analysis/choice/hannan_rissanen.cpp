#include "analysis/dlib_linear_algebra.h"

#include "hannan_rissanen.h"
#include "normal_equations.h"

#include <algorithm>
#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            typedef dlib::matrix<double> dense;
            typedef dlib::matrix<double, 0, 1> column;

            // The smallest pivot, relative to its column's squared length, for which the
            // normal equations are solved as they are: a column at least 1e-4 in sine from
            // the span of those before it, so that squaring the condition costs no more
            // than about eight of the sixteen digits.
            const double well_conditioned = 1e-8;

            // Least squares of target on the rows by columns column-major a: the normal
            // equations, summed in row order and solved by Cholesky, where each column keeps
            // a part of its length outside the span of the columns before it (its pivot,
            // relative to its own squared length, at least well_conditioned); else dlib's
            // QR, which also judges the rank. Empty when it finds them rank deficient.
            column least_squares(const std::vector<double>& a, const std::vector<double>& target,
                                 int64_t rows, int64_t columns)
            {
                dense G;
                column g;
                normal_system(a.data(), target.data(), static_cast<size_t>(rows),
                              static_cast<size_t>(columns), G, g);
                const dlib::cholesky_decomposition<dense> cholesky(G);
                bool fast = cholesky.is_spd() && dlib::is_finite(G);
                for (long i = 0; fast && i < columns; ++i)
                {
                    const double pivot = cholesky.get_l()(i, i);
                    fast = pivot * pivot >= well_conditioned * G(i, i);
                }
                if (fast)
                    return cholesky.solve(g);
                dense x(rows, columns);
                column t(rows);
                for (long r = 0; r < rows; ++r)
                {
                    t(r) = target[static_cast<size_t>(r)];
                    for (long j = 0; j < columns; ++j)
                        x(r, j) = a[static_cast<size_t>(j * rows + r)];
                }
                const dlib::qr_decomposition<dense> qr(x);
                if (!qr.is_full_rank())
                    return column();
                return qr.solve(t);
            }

            // One regression of the model's one-step equation, y_s on p lags of y, q lags
            // of e and the deterministic terms of m at the model's time index t = s + M,
            // for s = first .. n-1; the coefficients in that order, and in residual (when
            // given) y_s less its fitted value, zero before first. Empty when there are
            // not more rows than columns or the regressors are rank deficient.
            column regress(const model_spec& m, int64_t p, int64_t q, const double* y, int64_t n,
                           const std::vector<double>& e, int64_t first, std::vector<double>* residual)
            {
                const int64_t terms = (m.mean ? 1 : 0) + (m.drift ? 1 : 0) + (m.quadratic ? 1 : 0);
                const int64_t rows = n - first, columns = p + q + terms;
                if (rows <= columns || columns == 0)
                    return column();
                const double M = static_cast<double>(residual_offset(m.p, m.q));
                // Column by column: column j of row r at a[j * rows + r].
                std::vector<double> a(static_cast<size_t>(rows * columns));
                std::vector<double> target(static_cast<size_t>(rows));
                for (int64_t r = 0; r < rows; ++r)
                {
                    const int64_t s = r + first;
                    const double t = static_cast<double>(s) + M;
                    int64_t j = 0;
                    const auto put = [&](double v) { a[static_cast<size_t>(j++ * rows + r)] = v; };
                    for (int64_t i = 1; i <= p; ++i)
                        put(y[s - i]);
                    for (int64_t i = 1; i <= q; ++i)
                        put(e[static_cast<size_t>(s - i)]);
                    if (m.mean)
                        put(1.0);
                    if (m.drift)
                        put(t);
                    if (m.quadratic)
                        put(t * t);
                    target[static_cast<size_t>(r)] = y[s];
                }
                const column b = least_squares(a, target, rows, columns);
                if (b.size() == 0)
                    return b;
                if (residual)
                {
                    residual->assign(static_cast<size_t>(n), 0.0);
                    for (int64_t r = 0; r < rows; ++r)
                    {
                        double fitted = 0.0;
                        for (int64_t j = 0; j < columns; ++j)
                            fitted = fitted + a[static_cast<size_t>(j * rows + r)] * b(j);
                        (*residual)[static_cast<size_t>(r + first)] = target[static_cast<size_t>(r)] - fitted;
                    }
                }
                return b;
            }

            // The long autoregression's residuals for m into e; false where it is rank
            // deficient.
            bool long_residuals(const model_spec& m, int64_t L, const double* y, int64_t n,
                                std::vector<double>& e, long_autoregressions* shared)
            {
                if (!shared)
                    return regress(m, L, 0, y, n, e, L, &e).size() != 0;
                // A trend's regressor is the model's time index, which starts at m's residual
                // offset; a mean's column is the same for every offset.
                const int64_t offset = m.drift || m.quadratic ? residual_offset(m.p, m.q) : 0;
                {
                    std::lock_guard<std::mutex> hold(shared->lock);
                    for (const long_autoregressions::entry& d : shared->done)
                        if (d.order == L && d.offset == offset && d.mean == m.mean && d.drift == m.drift &&
                            d.quadratic == m.quadratic)
                        {
                            e = d.e;
                            return d.full_rank;
                        }
                }
                // Run outside the lock; two threads may both run it, with the same result.
                const bool full_rank = regress(m, L, 0, y, n, e, L, &e).size() != 0;
                std::lock_guard<std::mutex> hold(shared->lock);
                shared->done.push_back({L, offset, m.mean, m.drift, m.quadratic, full_rank, e});
                return full_rank;
            }

            std::vector<double> start_for(const model_spec& m, const double* y, int64_t n,
                                          long_autoregressions* shared)
            {
                const int64_t p = m.p, q = m.q;
                if (p + q == 0)
                    return std::vector<double>();
                std::vector<double> e;
                int64_t first = p; // the first observation with all its lags
                if (q > 0)
                {
                    int64_t L = std::max(long_autoregression_order(n), p + q);
                    // Rows to spare for the second regression after the long one's lags.
                    L = std::min(L, (n - 2 * (p + q + 3) - q) / 2);
                    if (L < std::max(p, q))
                        return std::vector<double>();
                    if (!long_residuals(m, L, y, n, e, shared))
                        return std::vector<double>();
                    first = std::max(p, L + q);
                }
                const column b = regress(m, p, q, y, n, e, first, nullptr);
                if (b.size() == 0)
                    return std::vector<double>();
                std::vector<double> start(b.begin(), b.end());
                if (m.mean)
                {
                    // The regression gives the intercept c; the model's slot holds the level
                    // mu = c / (1 - phi_1 - ... - phi_p).
                    double phi_sum = 0.0;
                    for (int64_t j = 0; j < p; ++j)
                        phi_sum = phi_sum + start[static_cast<size_t>(j)];
                    const size_t slot = static_cast<size_t>(p + q);
                    start[slot] = start[slot] / (1.0 - phi_sum);
                }
                for (double v : start)
                    if (!std::isfinite(v) || std::fabs(v) > 1e102)
                        return std::vector<double>();
                return start;
            }
        }

        int64_t long_autoregression_order(int64_t n)
        {
            // 10 log10 n is an integer only at powers of ten, where log10 is exact, and
            // elsewhere lies far from one beside a rounding error: any libm truncates alike.
            return static_cast<int64_t>(std::trunc(10.0 * std::log10(static_cast<double>(n))));
        }

        std::vector<double> hannan_rissanen_start(const model_spec& m, const double* y, int64_t n)
        {
            return start_for(m, y, n, nullptr);
        }

        std::vector<double> hannan_rissanen_start(const model_spec& m, const double* y, int64_t n,
                                                  long_autoregressions& shared)
        {
            return start_for(m, y, n, &shared);
        }
    }
}
