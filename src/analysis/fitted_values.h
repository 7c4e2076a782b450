#ifndef ARMAFIT_ANALYSIS_FITTED_VALUES_H
#define ARMAFIT_ANALYSIS_FITTED_VALUES_H

#include "analyse_series.h"

#include <cstdint>

namespace armafit
{
    namespace analysis
    {
        // The one-step prediction of observation t of y: the observation less its residual.
        // The residual of the differenced series is that of y itself, as differencing a
        // prediction of y[t] from the past leaves its error unchanged.
        //   requires: r analysed the n observations y with keep_residuals;
        //             r.diff + r.first_residual <= t < n
        double fitted_value(const analysis_result& r, const double* y, int64_t t);
    }
}

#endif
