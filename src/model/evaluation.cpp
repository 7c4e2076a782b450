#include "evaluation.h"

#include "cr_log.h"

#include <cmath>

namespace armafit
{
    namespace
    {
        // An order known only at run time; small orders are compiled as constants so that
        // the lag sums unroll and the newest residuals stay in registers.
        const int any_order = -1;

        // The constant a process with mean mu has in its one-step equation.
        double intercept(int64_t p, const double* phi, double mu)
        {
            double sum = 0.0;
            for (int64_t j = 0; j < p; ++j)
                sum = sum + phi[j];
            return (1.0 - sum) * mu;
        }

        // What the loop over observations reads besides y and e, copied into one local
        // record so that no residual store can alias it and force a reload.
        struct step_coefficients
        {
            const double* phi;   // p entries: a local copy for p <= 5, else the caller's
            const double* theta; // q entries, likewise
            double delta;
            double gamma;
            double c; // the intercept
            double phi_copy[5];
            double theta_copy[5];
        };

        // The part of a residual that reads no residual: y_s - t*delta - (t*gamma)*t - c,
        // then minus the AR sum, in that order. It is independent of the MA chain, so the
        // processor computes it for later steps while the chain waits. Without a trend
        // (both coefficients +0.0) the two trend subtractions are left out: y - (+0.0)
        // is y for every number, so the bits are the same.
        template <int P, bool Trend>
        inline double observation_part(int64_t p, const double* y, int64_t s, int64_t t,
                                       const step_coefficients& k)
        {
            double r = y[s];
            if constexpr (Trend)
            {
                const double td = static_cast<double>(t);
                r = r - td * k.delta;
                r = r - (td * k.gamma) * td;
            }
            r = r - k.c;
            if constexpr (P != 0)
            {
                const int64_t lags = P == any_order ? p : P;
                // From the oldest lag to the newest.
                double ar = k.phi[lags - 1] * y[s - lags];
                for (int64_t j = lags - 1; j >= 1; --j)
                    ar = ar + k.phi[j - 1] * y[s - j];
                r = r - ar;
            }
            return r;
        }

        // The MA sum theta_q*e_(t-q) + ... + theta_1*e_(t-1), oldest lag first; lag[j]
        // holds e_(t-j). Only its last multiply and add wait for the newest residual.
        template <int Q>
        inline double ma_sum(const double* theta, const double* lag)
        {
            double ma = theta[Q - 1] * lag[Q];
            for (int j = Q - 1; j >= 1; --j)
                ma = ma + theta[j - 1] * lag[j];
            return ma;
        }

        // The residual recursion for t = p+M .. n+M-1, fused with the sum of squares of
        // the likelihood vector e[M .. n+M-1] in ascending order, which it returns. The
        // entries e[M .. p+M-1] are zero and would only add 0.0 to 0.0, so the sum starts
        // at the first computed residual with the same bits.
        template <int P, int Q, bool Trend>
        double residuals_and_squares(int64_t p, int64_t q, int64_t M, const double* y,
                                     int64_t n, const step_coefficients& k, double* e)
        {
            for (int64_t t = 0; t < p + M && t < n + M; ++t)
                e[t] = 0.0;
            double S = 0.0;
            if constexpr (Q == 0 || Q == any_order)
            {
                for (int64_t t = p + M; t < n + M; ++t)
                {
                    double r = observation_part<P, Trend>(p, y, t - M, t, k);
                    if constexpr (Q == any_order)
                    {
                        double ma = k.theta[q - 1] * e[t - q];
                        for (int64_t j = q - 1; j >= 1; --j)
                            ma = ma + k.theta[j - 1] * e[t - j];
                        r = r - ma;
                    }
                    e[t] = r;
                    S = S + r * r;
                }
            }
            else
            {
                // lag[j] = e_(t-j), kept in registers: reading the residual just stored
                // back from memory would add a store-to-load delay to every step. All
                // lags of the first step lie below p+M, so they start at 0.0.
                double lag[Q + 1];
                for (int j = 0; j <= Q; ++j)
                    lag[j] = 0.0;
                for (int64_t t = p + M; t < n + M; ++t)
                {
                    double r = observation_part<P, Trend>(p, y, t - M, t, k);
                    r = r - ma_sum<Q>(k.theta, lag);
                    for (int j = Q; j >= 2; --j)
                        lag[j] = lag[j - 1];
                    lag[1] = r;
                    e[t] = r;
                    S = S + r * r;
                }
            }
            return S;
        }

        // One compiled recursion per small (p, q) and trend, so that no branch on them is
        // left inside the loop over observations.
        template <int P, bool Trend>
        double residuals_and_squares_for_q(int64_t p, int64_t q, int64_t M, const double* y,
                                           int64_t n, const step_coefficients& k, double* e)
        {
            switch (q)
            {
            case 0: return residuals_and_squares<P, 0, Trend>(p, q, M, y, n, k, e);
            case 1: return residuals_and_squares<P, 1, Trend>(p, q, M, y, n, k, e);
            case 2: return residuals_and_squares<P, 2, Trend>(p, q, M, y, n, k, e);
            case 3: return residuals_and_squares<P, 3, Trend>(p, q, M, y, n, k, e);
            case 4: return residuals_and_squares<P, 4, Trend>(p, q, M, y, n, k, e);
            case 5: return residuals_and_squares<P, 5, Trend>(p, q, M, y, n, k, e);
            default: return residuals_and_squares<P, any_order, Trend>(p, q, M, y, n, k, e);
            }
        }

        template <bool Trend>
        double residuals_and_squares_for_p(int64_t p, int64_t q, int64_t M, const double* y,
                                           int64_t n, const step_coefficients& k, double* e)
        {
            switch (p)
            {
            case 0: return residuals_and_squares_for_q<0, Trend>(p, q, M, y, n, k, e);
            case 1: return residuals_and_squares_for_q<1, Trend>(p, q, M, y, n, k, e);
            case 2: return residuals_and_squares_for_q<2, Trend>(p, q, M, y, n, k, e);
            case 3: return residuals_and_squares_for_q<3, Trend>(p, q, M, y, n, k, e);
            case 4: return residuals_and_squares_for_q<4, Trend>(p, q, M, y, n, k, e);
            case 5: return residuals_and_squares_for_q<5, Trend>(p, q, M, y, n, k, e);
            default: return residuals_and_squares_for_q<any_order, Trend>(p, q, M, y, n, k, e);
            }
        }

        // A coefficient that is +0.0 exactly: t * (+0.0) is +0.0 for every t >= 0, and
        // subtracting +0.0 changes no number (-0.0 stays -0.0) and keeps a NaN a NaN.
        bool is_positive_zero(double x)
        {
            return x == 0.0 && !std::signbit(x);
        }

        // The intercept, the residuals and their sum of squares: all of an evaluation but
        // the likelihood formula.
        double sum_of_squares_of_residuals(int64_t p, int64_t q, const double* y, int64_t n,
                                           const coefficients& c, double* e)
        {
            step_coefficients k{c.phi, c.theta, c.delta, c.gamma, intercept(p, c.phi, c.mu),
                                {}, {}};
            if (p <= 5)
            {
                for (int64_t j = 0; j < p; ++j)
                    k.phi_copy[j] = c.phi[j];
                k.phi = k.phi_copy;
            }
            if (q <= 5)
            {
                for (int64_t j = 0; j < q; ++j)
                    k.theta_copy[j] = c.theta[j];
                k.theta = k.theta_copy;
            }
            const int64_t M = residual_offset(p, q);
            if (is_positive_zero(c.delta) && is_positive_zero(c.gamma))
                return residuals_and_squares_for_p<false>(p, q, M, y, n, k, e);
            return residuals_and_squares_for_p<true>(p, q, M, y, n, k, e);
        }

        // -[-(n/2) ln(2 pi) - (n/2) ln v - S/(2v)], in this order so every platform agrees.
        double gaussian_neg_log_likelihood(int64_t n, double S, double sigma)
        {
            const double v = sigma * sigma + 1e-9; // the floor keeps a perfect fit finite
            const double h = static_cast<double>(n) * 0.5;
            const double a = -(log_two_pi * h);
            const double b = a - cr_log(v) * h;
            const double w = (1.0 / v) * 0.5;
            return -(b - w * S);
        }
    }

    int64_t residual_offset(int64_t p, int64_t q)
    {
        return q > p ? q - p : 0;
    }

    int64_t residual_count(int64_t p, int64_t q, int64_t n)
    {
        return n + residual_offset(p, q);
    }

    evaluation evaluate(int64_t p, int64_t q, const double* y, int64_t n,
                        const coefficients& k, double* e)
    {
        // The likelihood vector is the residual array without its first M entries; its
        // sum of squares is taken in place, as the residuals are made.
        const double S = sum_of_squares_of_residuals(p, q, y, n, k, e);
        // Divide by n - 1 over the whole series, as a reciprocal first.
        const double sigma = std::sqrt(S * (1.0 / (static_cast<double>(n) - 1.0)));
        return evaluation{gaussian_neg_log_likelihood(n, S, sigma), sigma, S};
    }
}
