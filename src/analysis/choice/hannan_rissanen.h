#ifndef ARMAFIT_ANALYSIS_CHOICE_HANNAN_RISSANEN_H
#define ARMAFIT_ANALYSIS_CHOICE_HANNAN_RISSANEN_H

#include "analysis/model_spec.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // A start for m by regressions of its one-step equation alone: with q > 0 a long
        // autoregression (order L = max(p + q, trunc(10 log10 n)), cut to what n allows,
        // with m's deterministic terms) gives residuals e; then y on its p lags, q lags of
        // e and the deterministic terms gives phi, theta, the intercept (turned into the
        // mean) and the trend coefficients. Every regression by its normal equations
        // (summed in row order, solved by dlib's Cholesky decomposition) where no regressor
        // lies within a sine of 1e-4 of the span of those before it, else by dlib's QR
        // least squares.
        //   requires: y holds n finite doubles
        //   ensures:  empty when m has no ARMA coefficient, when n is too short for the
        //             regressions, when one of them is rank deficient or a value is not
        //             finite; else free_parameters(m) values in slot order
        std::vector<double> hannan_rissanen_start(const model_spec& m, const double* y, int64_t n);

        // trunc(10 log10 n): the long autoregression's order for a model of p + q up to
        // it, and so the most p + q that n observations give a start of its own.
        //   requires: n >= 1
        int64_t long_autoregression_order(int64_t n);

        // The long autoregressions already run on one series, for the starts of many
        // candidates on it: on a long series every candidate's has the same order, so only
        // the deterministic terms (and, for a trend, where its time index starts) tell them
        // apart, and the regression of ~10 log10 n lags costs more than the rest of a
        // start. Safe to share between threads.
        struct long_autoregressions
        {
            struct entry
            {
                int64_t order;
                int64_t offset; // the trend's first time index, 0 without a trend
                bool mean, drift, quadratic;
                bool full_rank;
                std::vector<double> e;
            };
            std::mutex lock;
            std::vector<entry> done;
        };

        // hannan_rissanen_start(m, y, n), the same bits, its long autoregression taken from
        // shared where one of the same order and terms ran before (else run and kept there).
        //   requires: shared holds only regressions of these n values of y
        std::vector<double> hannan_rissanen_start(const model_spec& m, const double* y, int64_t n,
                                                  long_autoregressions& shared);
    }
}

#endif
