/*
 * Puts ARMA coefficients into padded state-space vectors and computes the covariance from which a
 * filter on that state can start. arma_state_space_of fixes the state count r and fills both
 * vectors to that length. stationary_covariance relies on that length: it writes r equations for
 * the first row of P, lets solve_in_place overwrite the right-hand side with the solution, and
 * sums the remaining entries from it.
 */
#include "arma_state_space.h"

#include <algorithm>
#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // Solves A u = b in place (A row-major r x r) by Gaussian elimination with
            // partial pivoting, rows and columns in ascending order.
            //   ensures: false when a pivot is zero or not finite
            bool solve_in_place(std::vector<double>& A, std::vector<double>& b, int64_t r)
            {
                for (int64_t c = 0; c < r; ++c)
                {
                    int64_t pivot = c;
                    // The strict comparison keeps the earliest of equally large rows, so the
                    // elimination order depends on the values alone.
                    for (int64_t i = c + 1; i < r; ++i)
                        if (std::fabs(A[i * r + c]) > std::fabs(A[pivot * r + c]))
                            pivot = i;
                    // Written as a negated comparison so that a NaN pivot fails as well as a zero
                    // one; the second test stops an infinite one.
                    if (!(std::fabs(A[pivot * r + c]) > 0.0) || !std::isfinite(A[pivot * r + c]))
                        return false;
                    if (pivot != c)
                    {
                        for (int64_t j = 0; j < r; ++j)
                            std::swap(A[c * r + j], A[pivot * r + j]);
                        std::swap(b[c], b[pivot]);
                    }
                    for (int64_t i = c + 1; i < r; ++i)
                    {
                        const double f = A[i * r + c] / A[c * r + c];
                        if (f == 0.0)
                            continue;
                        for (int64_t j = c; j < r; ++j)
                            A[i * r + j] -= f * A[c * r + j];
                        b[i] -= f * b[c];
                    }
                }
                // Back substitution goes upwards because row c needs b[c + 1 .. r - 1] to hold
                // finished unknowns already.
                for (int64_t c = r - 1; c >= 0; --c)
                {
                    double s = b[c];
                    for (int64_t j = c + 1; j < r; ++j)
                        s -= A[c * r + j] * b[j];
                    b[c] = s / A[c * r + c];
                }
                return true;
            }
        }

        arma_state_space arma_state_space_of(const double* phi, int64_t p, const double* theta,
                                             int64_t q)
        {
            arma_state_space s;
            // ARMA(1, 2) gives r = 3, ar = (phi_1, 0, 0) and ma = (1, theta_1, theta_2); with p =
            // q = 0 one state remains, so ma[0] exists in every case.
            s.r = std::max(p, q + 1);
            s.ar.assign(static_cast<size_t>(s.r), 0.0);
            s.ma.assign(static_cast<size_t>(s.r), 0.0);
            for (int64_t j = 0; j < p; ++j)
                s.ar[static_cast<size_t>(j)] = phi[j];
            s.ma[0] = 1.0;
            for (int64_t j = 0; j < q; ++j)
                s.ma[static_cast<size_t>(j + 1)] = theta[j];
            return s;
        }

        bool stationary_covariance(const arma_state_space& s, std::vector<double>& P)
        {
            // P_ij = a_i a_j P_00 + a_i P_0,j+1 + a_j P_0,i+1 + P_i+1,j+1 + R_i R_j, unrolled
            // along its diagonal, gives P_ij as a sum over k of terms in u = P's first row
            // (u_m = 0 for m >= r); i = 0 gives r equations in u alone.
            const int64_t r = s.r;
            const std::vector<double>& a = s.ar;
            const std::vector<double>& R = s.ma;
            std::vector<double> A(static_cast<size_t>(r * r), 0.0);
            std::vector<double> u(static_cast<size_t>(r), 0.0);
            // Row j is the equation for P_0j with the unknowns moved to the left. For an AR(1)
            // with phi = 0.5 it is (1 - 0.25) u_0 = 1, so P_00 = 1.3333.
            for (int64_t j = 0; j < r; ++j)
            {
                double* row = &A[static_cast<size_t>(j * r)];
                row[j] += 1.0;
                double rhs = 0.0;
                for (int64_t k = 0; j + k < r; ++k)
                {
                    row[0] -= a[k] * a[j + k];
                    // The two tests drop unknowns past the first row's end, which are zero. For j
                    // = 0 both lines hit the same column, so a_k must be subtracted twice; hence
                    // -= and not an assignment.
                    if (j + k + 1 < r)
                        row[j + k + 1] -= a[k];
                    if (k + 1 < r)
                        row[k + 1] -= a[j + k];
                    rhs += R[k] * R[j + k];
                }
                u[static_cast<size_t>(j)] = rhs;
            }
            // An AR(1) with phi = 2 gives -3 u_0 = 1, a solvable system with a negative variance,
            // so the sign is tested too.
            if (!solve_in_place(A, u, r) || !(u[0] > 0.0) || !std::isfinite(u[0]))
                return false;
            P.assign(static_cast<size_t>(r * r), 0.0);
            const auto first_row = [&u, r](int64_t m) { return m < r ? u[m] : 0.0; };
            for (int64_t i = 0; i < r; ++i)
                for (int64_t j = i; j < r; ++j)
                {
                    double v = 0.0;
                    // Since j >= i, the bound j + k < r keeps i + k in range as well.
                    for (int64_t k = 0; j + k < r; ++k)
                        v += a[i + k] * a[j + k] * u[0] + a[i + k] * first_row(j + k + 1) +
                             a[j + k] * first_row(i + k + 1) + R[i + k] * R[j + k];
                    P[static_cast<size_t>(i * r + j)] = v;
                    P[static_cast<size_t>(j * r + i)] = v;
                }
            // The solve vouches for P_00 only; the other variances are sums that may come out
            // negative, NaN or infinite, so each diagonal entry is tested.
            for (int64_t i = 0; i < r; ++i)
                if (!(P[static_cast<size_t>(i * r + i)] >= 0.0) ||
                    !std::isfinite(P[static_cast<size_t>(i * r + i)]))
                    return false;
            return true;
        }
    }
}
