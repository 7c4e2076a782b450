#ifndef ARMAFIT_ANALYSIS_CHOICE_HANNAN_RISSANEN_H
#define ARMAFIT_ANALYSIS_CHOICE_HANNAN_RISSANEN_H

#include "analysis/model_spec.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // A start for m by regressions of its one-step equation alone: with q > 0 a long
        // autoregression (order L = max(p + q, trunc(10 log10 n)), cut to what n allows,
        // with m's deterministic terms) gives residuals e; then y on its p lags, q lags of
        // e and the deterministic terms gives phi, theta, the intercept (turned into the
        // mean) and the trend coefficients. Every regression through dlib's QR least
        // squares.
        //   requires: y holds n finite doubles
        //   ensures:  empty when m has no ARMA coefficient, when n is too short for the
        //             regressions, when one of them is rank deficient or a value is not
        //             finite; else free_parameters(m) values in slot order
        std::vector<double> hannan_rissanen_start(const model_spec& m, const double* y, int64_t n);
    }
}

#endif
