/*
 * Finds observations' residuals in the analysis result and turns them into one-step predictions,
 * undoing the log where one was taken.
 */
#include "fitted_values.h"

#include "model/cr_log.h"

#include <cmath>

namespace armafit
{
    namespace analysis
    {
        int64_t first_fitted(const analysis_result& r)
        {
            return r.n - r.fitted_n + r.first_residual;
        }

        double residual_of(const analysis_result& r, int64_t t)
        {
            // With n = 100 and fitted_n = 99, observation 1 reads residuals[0].
            return r.residuals[static_cast<size_t>(t - (r.n - r.fitted_n))];
        }

        double fitted_value(const analysis_result& r, const double* y, int64_t t)
        {
            if (r.seasonal.log)
                return std::exp(cr_log(y[t]) - residual_of(r, t)); // as the forecasts' exp
            return y[t] - residual_of(r, t);
        }
    }
}
