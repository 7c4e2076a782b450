#include "residual_derivatives.h"

#include "model/evaluation.h"

#include <algorithm>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            const int any_order = -1;

            // d = u - theta_1 d_(r-1) - ... - theta_lags d_(r-lags) into column[r].
            template <int Q>
            inline void step(double* column, size_t r, double u, const double* theta, int64_t lags)
            {
                const int64_t l = Q == any_order ? lags : std::min<int64_t>(Q, lags);
                double d = u;
                for (int64_t j = 1; j <= l; ++j)
                    d = d - theta[j - 1] * column[r - static_cast<size_t>(j)];
                column[r] = d;
            }

            // Residuals before row p + M are zero, so theta_j's recursion is theta_1's
            // started j - 1 rows later: the same operations on the same values, only the
            // sign of a zero can differ, which no sum from +0.0 can see. Columns theta_2
            // .. theta_q are copied from theta_1's (at ma) instead of recomputed.
            void shift_ma_columns(int64_t p, int64_t q, size_t rows, double* ma)
            {
                const size_t first = std::min(static_cast<size_t>(p), rows);
                for (int64_t j = 2; j <= q; ++j)
                {
                    double* column = ma + static_cast<size_t>(j - 1) * rows;
                    const size_t zeros = std::min(first + static_cast<size_t>(j - 1), rows);
                    std::fill(column + first, column + zeros, 0.0);
                    std::copy(ma + first, ma + rows - (zeros - first), column + zeros);
                }
            }

            template <int Q>
            void recursions(const model_spec& m, const double* y, int64_t n, const coefficients& c,
                            double phi_sum, const double* e, double* J)
            {
                const int64_t p = m.p, q = m.q, M = residual_offset(p, q);
                const size_t rows = static_cast<size_t>(n);
                for (int64_t r = p; r < n; ++r)
                {
                    const int64_t t = r + M;
                    const size_t row = static_cast<size_t>(r);
                    // A residual before the first observation is zero and so are its
                    // derivatives; only rows r - 1 .. r - q of them exist.
                    const int64_t lags = std::min<int64_t>(q, r);
                    double* column = J;
                    for (int64_t j = 1; j <= p; ++j, column += rows)
                        step<Q>(column, row, c.mu - y[r - j], c.theta, lags);
                    // theta_2 .. theta_q follow theta_1's column, shifted (see below).
                    if (q > 0)
                        step<Q>(column, row, -e[static_cast<size_t>(t - 1)], c.theta, lags);
                    column += static_cast<size_t>(q) * rows;
                    if (m.mean)
                    {
                        step<Q>(column, row, -(1.0 - phi_sum), c.theta, lags);
                        column += rows;
                    }
                    const double td = static_cast<double>(t);
                    if (m.drift)
                    {
                        step<Q>(column, row, -td, c.theta, lags);
                        column += rows;
                    }
                    if (m.quadratic)
                        step<Q>(column, row, -(td * td), c.theta, lags);
                }
                shift_ma_columns(p, q, rows, J + static_cast<size_t>(p) * rows);
            }
        }

        void residual_derivatives(const model_spec& m, const double* y, int64_t n,
                                  const std::vector<double>& x, const double* e, double* J)
        {
            const size_t k = x.size(), rows = static_cast<size_t>(n);
            const coefficients c = model_coefficients(m, x.data());
            double phi_sum = 0.0;
            for (int64_t j = 0; j < m.p; ++j)
                phi_sum = phi_sum + c.phi[j];
            // Rows before p hold the residuals fixed at zero.
            const size_t fixed = std::min(static_cast<size_t>(m.p), rows);
            for (size_t i = 0; i < k; ++i)
                std::fill(J + i * rows, J + i * rows + fixed, 0.0);
            switch (m.q)
            {
            case 0: return recursions<0>(m, y, n, c, phi_sum, e, J);
            case 1: return recursions<1>(m, y, n, c, phi_sum, e, J);
            case 2: return recursions<2>(m, y, n, c, phi_sum, e, J);
            case 3: return recursions<3>(m, y, n, c, phi_sum, e, J);
            case 4: return recursions<4>(m, y, n, c, phi_sum, e, J);
            case 5: return recursions<5>(m, y, n, c, phi_sum, e, J);
            default: return recursions<any_order>(m, y, n, c, phi_sum, e, J);
            }
        }
    }
}
