#ifndef ARMAFIT_EVALUATION_H
#define ARMAFIT_EVALUATION_H

#include <cstdint>

namespace armafit
{
    // The coefficients of one evaluation; an absent deterministic term is 0.0.
    struct coefficients
    {
        const double* phi;   // phi[j-1] is the AR coefficient of lag j, p entries
        const double* theta; // theta[j-1] is the MA coefficient of lag j, q entries
        double mu;           // mean
        double delta;        // coefficient of the time index t
        double gamma;        // coefficient of t*t
    };

    struct evaluation
    {
        double value;          // negative log-likelihood, smaller is better
        double sigma;          // residual standard deviation, before the variance floor
        double sum_of_squares; // of the likelihood vector e[M .. n+M-1], in ascending order
    };

    // M: how far the residual array runs ahead of the observations, max(q - p, 0).
    int64_t residual_offset(int64_t p, int64_t q);

    // n + M, the length of the residual array that evaluate() fills.
    int64_t residual_count(int64_t p, int64_t q, int64_t n);

    // The conditional Gaussian negative log-likelihood of the ARMA(p, q) model with
    // deterministic terms on y[0 .. n-1], and the residual standard deviation.
    //   requires: p, q >= 0, n >= 1, e has residual_count(p, q, n) entries
    //   ensures:  e[t] is the one-step residual of observation t - M, e[0 .. p+M-1] = 0.0;
    //             non-finite inputs flow through to the result, nothing is checked or thrown.
    evaluation evaluate(int64_t p, int64_t q, const double* y, int64_t n,
                        const coefficients& c, double* e);
}

#endif
