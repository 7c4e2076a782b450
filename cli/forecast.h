#ifndef ARMAFIT_CLI_FORECAST_H
#define ARMAFIT_CLI_FORECAST_H

#include "model/evaluation.h"

#include <cstdint>
#include <vector>

namespace armafit_cli
{
    // Point forecasts of observations n .. n+H-1 from the model's one-step equation with
    // every future residual zero; the trend's time index goes on from t = n - 1 + M.
    //   requires: e holds residual_count(p, q, n) residuals that armafit::evaluate wrote
    //             for the same p, q, y, n and coefficients; H >= 0
    //   ensures:  H forecasts; a lag before the first observation counts as zero, as the
    //             model's pre-sample residuals do
    std::vector<double> forecast(int64_t p, int64_t q, const std::vector<double>& y,
                                 const armafit::coefficients& c, const std::vector<double>& e,
                                 int64_t H);
}

#endif
