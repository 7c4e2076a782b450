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

            template <int Q>
            void recursions(const model_spec& m, const double* y, int64_t n, const coefficients& c,
                            double phi_sum, const std::vector<double>& e, double* J)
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
                    for (int64_t j = 1; j <= q; ++j, column += rows)
                        step<Q>(column, row, -e[static_cast<size_t>(t - j)], c.theta, lags);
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
            }
        }

        void residual_derivatives(const model_spec& m, const double* y, int64_t n,
                                  const std::vector<double>& x, const std::vector<double>& e,
                                  std::vector<double>& J)
        {
            const size_t k = x.size(), rows = static_cast<size_t>(n);
            const coefficients c = model_coefficients(m, x.data());
            double phi_sum = 0.0;
            for (int64_t j = 0; j < m.p; ++j)
                phi_sum = phi_sum + c.phi[j];
            J.resize(rows * k);
            // Rows before p hold the residuals fixed at zero.
            const size_t fixed = std::min(static_cast<size_t>(m.p), rows);
            for (size_t i = 0; i < k; ++i)
                std::fill(J.data() + i * rows, J.data() + i * rows + fixed, 0.0);
            switch (m.q)
            {
            case 0: return recursions<0>(m, y, n, c, phi_sum, e, J.data());
            case 1: return recursions<1>(m, y, n, c, phi_sum, e, J.data());
            case 2: return recursions<2>(m, y, n, c, phi_sum, e, J.data());
            case 3: return recursions<3>(m, y, n, c, phi_sum, e, J.data());
            case 4: return recursions<4>(m, y, n, c, phi_sum, e, J.data());
            case 5: return recursions<5>(m, y, n, c, phi_sum, e, J.data());
            default: return recursions<any_order>(m, y, n, c, phi_sum, e, J.data());
            }
        }
    }
}
