#include "fitted_values.h"

namespace armafit
{
    namespace analysis
    {
        double fitted_value(const analysis_result& r, const double* y, int64_t t)
        {
            return y[t] - r.residuals[static_cast<size_t>(t - r.diff)];
        }
    }
}
