#ifndef ARMAFIT_ANALYSIS_FITTED_VALUES_H
#define ARMAFIT_ANALYSIS_FITTED_VALUES_H

#include "analyse_series.h"

#include <cstdint>

namespace armafit
{
    namespace analysis
    {
        // The first observation of y with a residual: the differences (seasonal ones
        // included) and the first p take the ones before it.
        int64_t first_fitted(const analysis_result& r);

        // The one-step prediction of observation t of y: the observation less its residual
        // (with log: exp of log y less it, a median). The residual of the differenced or
        // seasonally adjusted series is that of y itself (of log y), as differencing a
        // prediction of y[t] from the past, or taking a known seasonal value from it,
        // leaves its error unchanged.
        //   requires: r analysed the n observations y with keep_residuals;
        //             first_fitted(r) <= t < n
        double fitted_value(const analysis_result& r, const double* y, int64_t t);

        // The residual of observation t of y, on the model's scale (of log y with log).
        //   requires: as fitted_value
        double residual_of(const analysis_result& r, int64_t t);
    }
}

#endif
