#include "evaluation.h"

#include "cr_log.h"

#include <cmath>

namespace armafit
{
    namespace
    {
        // ln(6.283185307179586) correctly rounded; the log test checks it against cr_log.
        const double log_two_pi = 1.8378770664093453;

        // The constant a process with mean mu has in its one-step equation.
        double intercept(int64_t p, const double* phi, double mu)
        {
            double sum = 0.0;
            for (int64_t j = 0; j < p; ++j)
                sum = sum + phi[j];
            return (1.0 - sum) * mu;
        }

        // One-step residuals for t = p+M .. n+M-1; the lag sums run from the oldest lag
        // to the newest.
        void residuals(int64_t p, int64_t q, int64_t M, const double* y, int64_t n,
                       const coefficients& k, double intercept, double* e)
        {
            for (int64_t t = 0; t < p + M && t < n + M; ++t)
                e[t] = 0.0;
            for (int64_t t = p + M; t < n + M; ++t)
            {
                const int64_t s = t - M;
                const double td = static_cast<double>(t);
                double r = y[s] - td * k.delta;
                r = r - (td * k.gamma) * td;
                r = r - intercept;
                if (p > 0)
                {
                    double ar = k.phi[p - 1] * y[s - p];
                    for (int64_t j = p - 1; j >= 1; --j)
                        ar = ar + k.phi[j - 1] * y[s - j];
                    r = r - ar;
                }
                if (q > 0)
                {
                    double ma = k.theta[q - 1] * e[t - q];
                    for (int64_t j = q - 1; j >= 1; --j)
                        ma = ma + k.theta[j - 1] * e[t - j];
                    r = r - ma;
                }
                e[t] = r;
            }
        }

        double sum_of_squares(const double* r, int64_t n)
        {
            double S = 0.0;
            for (int64_t s = 0; s < n; ++s)
                S = S + r[s] * r[s];
            return S;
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
        const int64_t M = residual_offset(p, q);
        residuals(p, q, M, y, n, k, intercept(p, k.phi, k.mu), e);
        // The likelihood vector is the residual array without its first M entries.
        const double S = sum_of_squares(e + M, n);
        // Divide by n - 1 over the whole series, as a reciprocal first.
        const double sigma = std::sqrt(S * (1.0 / (static_cast<double>(n) - 1.0)));
        return evaluation{gaussian_neg_log_likelihood(n, S, sigma), sigma};
    }
}
