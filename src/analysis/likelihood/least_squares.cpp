#include "least_squares.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        namespace
        {
            // Reflects rows j .. N-1 of the B columns c[0 .. B-1] by I - 2 v v' / v'v, v held
            // in rows j .. N-1 of column j of A with its first entry v_j apart. Each column's
            // sum runs in ascending rows as if alone; side by side, one pass over v serves
            // them all and their chains of additions overlap.
            template <int B>
            void reflect(const std::vector<double>& A, int64_t N, int64_t j, double v_j,
                         double vtv, double* const* c)
            {
                const double* v = &A[static_cast<size_t>(j * N)];
                double s[B];
                for (int b = 0; b < B; ++b)
                    s[b] = v_j * c[b][j];
                for (int64_t i = j + 1; i < N; ++i)
                    for (int b = 0; b < B; ++b)
                        s[b] += v[i] * c[b][i];
                for (int b = 0; b < B; ++b)
                {
                    const double f = 2.0 * s[b] / vtv;
                    double* cb = c[b];
                    cb[j] -= f * v_j;
                    for (int64_t i = j + 1; i < N; ++i)
                        cb[i] -= f * v[i];
                }
            }

            // The lengths of columns from .. from+B-1 of A, each sum of squares in ascending
            // rows, side by side so that their chains of additions overlap.
            template <int B>
            void lengths(const std::vector<double>& A, int64_t N, int64_t from, double* out)
            {
                const double* c = &A[static_cast<size_t>(from * N)];
                double s[B] = {};
                for (int64_t i = 0; i < N; ++i)
                    for (int b = 0; b < B; ++b)
                        s[b] += c[b * N + i] * c[b * N + i];
                for (int b = 0; b < B; ++b)
                    out[b] = std::sqrt(s[b]);
            }

            // Columns j+1 .. m-1 of A and y reflected by column j's reflection, in blocks of
            // eight, four, two and one: each column's arithmetic is the same in any block.
            void reflect_after(std::vector<double>& A, std::vector<double>& y, int64_t N,
                               int64_t m, int64_t j, double v_j, double vtv)
            {
                std::vector<double*> c;
                for (int64_t k = j + 1; k < m; ++k)
                    c.push_back(&A[static_cast<size_t>(k * N)]);
                c.push_back(y.data());
                size_t from = 0;
                for (; from + 8 <= c.size(); from += 8)
                    reflect<8>(A, N, j, v_j, vtv, &c[from]);
                for (; from + 4 <= c.size(); from += 4)
                    reflect<4>(A, N, j, v_j, vtv, &c[from]);
                for (; from + 2 <= c.size(); from += 2)
                    reflect<2>(A, N, j, v_j, vtv, &c[from]);
                for (; from < c.size(); ++from)
                    reflect<1>(A, N, j, v_j, vtv, &c[from]);
            }
        }

        least_squares_solution least_squares(std::vector<double> A, std::vector<double> y,
                                             int64_t N, int64_t m)
        {
            least_squares_solution out;
            const auto at = [N](int64_t i, int64_t j) { return static_cast<size_t>(j * N + i); };
            std::vector<double> length(static_cast<size_t>(m), 0.0);
            int64_t from = 0;
            for (; from + 8 <= m; from += 8)
                lengths<8>(A, N, from, &length[static_cast<size_t>(from)]);
            for (; from < m; ++from)
                lengths<1>(A, N, from, &length[static_cast<size_t>(from)]);
            std::vector<double> R(static_cast<size_t>(m * m), 0.0); // row-major, upper
            for (int64_t j = 0; j < m; ++j)
            {
                double sum = 0.0;
                for (int64_t i = j; i < N; ++i)
                    sum += A[at(i, j)] * A[at(i, j)];
                const double norm = std::sqrt(sum);
                if (!(j < N && norm > rank_tolerance * length[static_cast<size_t>(j)]))
                {
                    out.deficient = j;
                    return out;
                }
                // The sign that keeps v_j = a_jj - alpha free of cancellation.
                const double a_jj = A[at(j, j)];
                const double alpha = a_jj >= 0.0 ? -norm : norm;
                const double v_j = a_jj - alpha;
                double vtv = v_j * v_j;
                for (int64_t i = j + 1; i < N; ++i)
                    vtv += A[at(i, j)] * A[at(i, j)];
                reflect_after(A, y, N, m, j, v_j, vtv);
                R[static_cast<size_t>(j * m + j)] = alpha;
                for (int64_t c = j + 1; c < m; ++c)
                    R[static_cast<size_t>(j * m + c)] = A[at(j, c)];
            }
            out.beta.assign(static_cast<size_t>(m), 0.0);
            for (int64_t j = m - 1; j >= 0; --j)
            {
                double v = y[static_cast<size_t>(j)];
                for (int64_t k = j + 1; k < m; ++k)
                    v -= R[static_cast<size_t>(j * m + k)] * out.beta[static_cast<size_t>(k)];
                out.beta[static_cast<size_t>(j)] = v / R[static_cast<size_t>(j * m + j)];
            }
            for (int64_t i = m; i < N; ++i)
                out.residual += y[static_cast<size_t>(i)] * y[static_cast<size_t>(i)];
            // (A'A)^-1 = R^-1 R^-T: its diagonal is the sum of squares along R^-1's rows.
            std::vector<double> Rinv(R.size(), 0.0);
            for (int64_t c = 0; c < m; ++c)
            {
                Rinv[static_cast<size_t>(c * m + c)] = 1.0 / R[static_cast<size_t>(c * m + c)];
                for (int64_t j = c - 1; j >= 0; --j)
                {
                    double v = 0.0;
                    for (int64_t k = j + 1; k <= c; ++k)
                        v += R[static_cast<size_t>(j * m + k)] *
                             Rinv[static_cast<size_t>(k * m + c)];
                    Rinv[static_cast<size_t>(j * m + c)] = -v / R[static_cast<size_t>(j * m + j)];
                }
            }
            out.unscaled.assign(static_cast<size_t>(m), 0.0);
            for (int64_t j = 0; j < m; ++j)
                for (int64_t k = j; k < m; ++k)
                    out.unscaled[static_cast<size_t>(j)] +=
                        Rinv[static_cast<size_t>(j * m + k)] * Rinv[static_cast<size_t>(j * m + k)];
            return out;
        }
    }
}
