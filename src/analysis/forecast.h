#ifndef ARMAFIT_ANALYSIS_FORECAST_H
#define ARMAFIT_ANALYSIS_FORECAST_H

#include "model/evaluation.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // Point forecasts of observations n .. n+H-1 from the model's one-step equation with
        // every future residual zero; the trend's time index goes on from t = n - 1 + M.
        // Reads only the last p observations and the last q residuals, so it needs no
        // second copy of the series.
        //   requires: e holds residual_count(p, q, n) residuals that evaluate() wrote for the
        //             same p, q, y, n and coefficients; H >= 0
        //   ensures:  H forecasts; a lag before the first observation or residual is left
        //             out of its sum, as the model's pre-sample values count as zero
        std::vector<double> forecast(int64_t p, int64_t q, const double* y, int64_t n,
                                     const coefficients& c, const double* e, int64_t H);
    }
}

#endif
