#include "analysis/dlib_linear_algebra.h"

#include "hannan_rissanen.h"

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
                dense a(rows, columns);
                column target(rows);
                for (int64_t r = 0; r < rows; ++r)
                {
                    const int64_t s = r + first;
                    const double t = static_cast<double>(s) + M;
                    int64_t j = 0;
                    for (int64_t i = 1; i <= p; ++i)
                        a(r, j++) = y[s - i];
                    for (int64_t i = 1; i <= q; ++i)
                        a(r, j++) = e[static_cast<size_t>(s - i)];
                    if (m.mean)
                        a(r, j++) = 1.0;
                    if (m.drift)
                        a(r, j++) = t;
                    if (m.quadratic)
                        a(r, j++) = t * t;
                    target(r) = y[s];
                }
                const dlib::qr_decomposition<dense> qr(a);
                if (!qr.is_full_rank())
                    return column();
                const column b = qr.solve(target);
                if (residual)
                {
                    const column fitted = a * b;
                    residual->assign(static_cast<size_t>(n), 0.0);
                    for (int64_t r = 0; r < rows; ++r)
                        (*residual)[static_cast<size_t>(r + first)] = target(r) - fitted(r);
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
                    // 10 log10 n is an integer only at powers of ten, where log10 is exact,
                    // and elsewhere lies far from one beside a rounding error: any libm
                    // truncates alike.
                    int64_t L = static_cast<int64_t>(std::trunc(10.0 * std::log10(static_cast<double>(n))));
                    L = std::max(L, p + q);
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
