#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_FILTER_COVARIANCE_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_FILTER_COVARIANCE_H

// The Kalman filter's covariance recursion, for the two filters of kalman_filter.cpp only.
// R > 0 fixes the number of states at compile time, so that the loops unroll and P lives
// on the stack; R = 0 reads r from the state space at run time.
#include "arma_state_space.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        namespace filter_detail
        {
            // The predicted covariance is within this of R R' when the filter turns steady:
            // the gain and F_t it then uses are off by as much, a relative change of about
            // 1e-13 in each term of the likelihood.
            const double steady_tolerance = 1e-13;

            // N doubles on the stack when R > 0, else a vector sized at run time.
            template <int R, int64_t N>
            using values = std::conditional_t<R == 0, std::vector<double>,
                                              std::array<double, static_cast<size_t>(N)>>;

            // n zeros of either kind.
            template <class T>
            T zeros(int64_t n)
            {
                if constexpr (std::is_same_v<T, std::vector<double>>)
                    return T(static_cast<size_t>(n), 0.0);
                else
                    return T{};
            }

            // P, the r x r predicted covariance, in an (r + 1) x (r + 1) array whose last
            // row and column stay zero, so that P_(i+1, j+1) needs no test at the edge. Only
            // the upper triangle (j >= i) is kept: every step reads and writes it alone.
            template <int R>
            struct covariance
            {
                using row = values<R, R + 1>;
                using square = values<R, (R + 1) * (R + 1)>;
                int64_t r_at_run_time = R;
                row ar, ma;       // T's first column and R, a zero after each
                square ma_ma;     // R_i R_j, padded like P
                square P;
                row p0;           // P's first row during a step, at R = 0

                int64_t r() const { return R > 0 ? R : r_at_run_time; }
                int64_t width() const { return r() + 1; }
            };

            //   requires: R == 0 or R == s.r; P0 row-major s.r x s.r and symmetric, as
            //             stationary_covariance gives it
            template <int R>
            covariance<R> covariance_of(const arma_state_space& s, const std::vector<double>& P0)
            {
                covariance<R> c;
                c.r_at_run_time = s.r;
                const int64_t r = c.r(), w = c.width();
                c.ar = zeros<typename covariance<R>::row>(w);
                c.ma = zeros<typename covariance<R>::row>(w);
                c.ma_ma = zeros<typename covariance<R>::square>(w * w);
                c.P = zeros<typename covariance<R>::square>(w * w);
                c.p0 = zeros<typename covariance<R>::row>(w);
                for (int64_t i = 0; i < r; ++i)
                {
                    c.ar[i] = s.ar[static_cast<size_t>(i)];
                    c.ma[i] = s.ma[static_cast<size_t>(i)];
                }
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = i; j < r; ++j)
                    {
                        c.ma_ma[i * w + j] = c.ma[i] * c.ma[j];
                        c.P[i * w + j] = P0[static_cast<size_t>(i * r + j)];
                    }
                return c;
            }

            // k_i = P_(0, i) / F for i = 0 .. r, k_r = 0: k_0 .. k_(r-1) is the gain (P's
            // first column over F, the same bits by symmetry) and k_(i+1) the factor of row
            // i in update_and_predict, so each quotient is formed once.
            template <int R>
            void gains(const covariance<R>& c, double F, typename covariance<R>::row& k)
            {
                for (int64_t i = 0; i <= c.r(); ++i)
                    k[i] = c.P[i] / F;
            }

            // P's first row, P_(0, 0) .. P_(0, r), the last a zero: a copy on the stack when R
            // fixes its length, else in c.p0, so that no step allocates.
            template <int R>
            std::conditional_t<R == 0, const typename covariance<R>::row&,
                               typename covariance<R>::row>
            first_row(covariance<R>& c)
            {
                if constexpr (R == 0)
                {
                    for (int64_t j = 0; j <= c.r(); ++j)
                        c.p0[j] = c.P[j];
                    return c.p0;
                }
                else
                {
                    // Unrolled in full, here and in the steps below, so that the row stays in
                    // registers: a vector load of values just stored one by one stalls.
                    typename covariance<R>::row p0;
#pragma GCC unroll 8
                    for (int64_t j = 0; j <= R; ++j)
                        p0[j] = c.P[j];
                    return p0;
                }
            }

            // P <- T P T' + R R', in place: row i of the result reads P's first row, kept
            // aside, and rows below i, not yet written.
            template <int R>
            void predict_covariance(covariance<R>& c)
            {
                const int64_t r = c.r(), w = c.width();
                const typename covariance<R>::row& p0 = first_row(c);
#pragma GCC unroll 8
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = i; j < r; ++j)
                        c.P[i * w + j] = c.ar[i] * c.ar[j] * p0[0] + c.ar[i] * p0[j + 1] +
                                         c.ar[j] * p0[i + 1] + c.P[(i + 1) * w + j + 1] +
                                         c.ma_ma[i * w + j];
            }

            // The update by an observation and the prediction in one, in place as
            // predict_covariance: after the update the first row and column of P are zero,
            // so T P T' + R R' keeps only P_(i+1, j+1) - P_(i+1, 0) P_(0, j+1) / F + R_i R_j.
            //   requires: k from gains(c, F, k)
            //   ensures:  whether the new P is R R' to within steady_tolerance, element by
            //             element
            template <int R>
            bool update_and_predict(covariance<R>& c, const typename covariance<R>::row& k)
            {
                const int64_t r = c.r(), w = c.width();
                const typename covariance<R>::row& p0 = first_row(c);
#pragma GCC unroll 8
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = i; j < r; ++j)
                        c.P[i * w + j] =
                            c.P[(i + 1) * w + j + 1] - k[i + 1] * p0[j + 1] + c.ma_ma[i * w + j];
                // Far from steady P_00 already fails, so the full test seldom runs.
                if (!(std::fabs(c.P[0] - 1.0) <= steady_tolerance))
                    return false;
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = i; j < r; ++j)
                        if (!(std::fabs(c.P[i * w + j] - c.ma_ma[i * w + j]) <= steady_tolerance))
                            return false;
                return true;
            }

            // P = R R'.
            template <int R>
            void set_steady(covariance<R>& c)
            {
                c.P = c.ma_ma;
            }

            // The r x r covariance held in c.P, both triangles, row-major.
            template <int R>
            std::vector<double> unpadded(const covariance<R>& c)
            {
                const int64_t r = c.r(), w = c.width();
                std::vector<double> out(static_cast<size_t>(r * r), 0.0);
                for (int64_t i = 0; i < r; ++i)
                    for (int64_t j = i; j < r; ++j)
                    {
                        out[static_cast<size_t>(i * r + j)] = c.P[i * w + j];
                        out[static_cast<size_t>(j * r + i)] = c.P[i * w + j];
                    }
                return out;
            }
        }
    }
}

#endif
