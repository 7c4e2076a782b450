#ifndef ARMAFIT_ANALYSIS_REGRESSION_MODEL_H
#define ARMAFIT_ANALYSIS_REGRESSION_MODEL_H

#include "analyse_series.h"
#include "regression_columns.h"
#include "likelihood/regression_fit.h"

#include <cstdint>

namespace armafit
{
    namespace analysis
    {
        // One regression fitted: its columns before differencing, the design at the
        // fit's scale (w * 2^-e) and the fit there.
        struct regression_outcome
        {
            constant_columns constants;
            regressors columns;
            regression_design design;
            int e = 0;
            regression_fit fit;
            start_kind start = start_kind::default_start;
        };

        // The regression of b (y after the log, n values) on the constant columns of m
        // (constant_columns_of at d + s.seasonal_diff), r.xreg's and extra's, eta the
        // ARMA(m.p, m.q) of b's differences (d, and D at lag S): the design scaled by 2^-e,
        // e = scale_exponent of its w where that scales exactly (else 0; with r.scale
        // false 0), fitted from r.start or else regression_start_of with r.method.
        //   requires: extra holds n rows or no columns; the checks of analyse_regression
        //   throws:   analysis_error from regression_design_of, or when no more observed
        //             differenced values than coefficients and sigma; std::bad_alloc
        regression_outcome fit_regression_model(const double* b, int64_t n, const model_spec& m,
                                                int32_t d, const seasonal_treatment& s,
                                                const regressors& extra,
                                                const analysis_request& r);

        // o's ARMA part as a fitted_model fitted by method, on y's scale, its criteria
        // counting o's regression coefficients too.
        fitted_model fitted_of(const regression_outcome& o, estimation_method method);
    }
}

#endif
