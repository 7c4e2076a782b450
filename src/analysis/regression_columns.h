#ifndef ARMAFIT_ANALYSIS_REGRESSION_COLUMNS_H
#define ARMAFIT_ANALYSIS_REGRESSION_COLUMNS_H

#include "model_spec.h"
#include "likelihood/regression_terms.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // Which of the model's constant terms a regression carries as columns when y is
        // differenced d + D times (d at lag 1, D at the season's): the mean only without a
        // difference, which would turn its column of ones into zeros; the drift, the time
        // index, after at most one, which turns it into a constant. Beyond those the term
        // is dropped: nothing of it is left to estimate.
        struct constant_columns
        {
            bool mean = false;
            bool drift = false;
        };

        //   ensures: mean = m.mean and differences = 0; drift = m.drift and differences <= 1
        constant_columns constant_columns_of(const model_spec& m, int32_t differences);

        // The design's columns at times first .. first + rows - 1 (0 is the series' first
        // observation): "mean" (ones) and "drift" (t + 1, so that the fit's rows are 1 .. n)
        // where c says, then the columns of given (rows rows), then those of extra (rows
        // rows, such as the Fourier terms); names as they come.
        //   requires: given and extra hold rows rows each, or no columns
        regressors regression_columns(const constant_columns& c, const regressors& given,
                                      const regressors& extra, int64_t first, int64_t rows);

        // Rows first .. first + rows - 1 of x, with its names.
        //   requires: 0 <= first, first + rows <= x.rows
        regressors regressor_rows(const regressors& x, int64_t first, int64_t rows);
    }
}

#endif
