#ifndef ARMAFIT_ANALYSIS_SEASONAL_LOG_TRANSFORM_H
#define ARMAFIT_ANALYSIS_SEASONAL_LOG_TRANSFORM_H

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // The natural logarithm of every observation, correctly rounded (cr_log), so that
        // the series fitted is the same on every platform.
        //   requires: y holds n finite doubles
        //   throws:   analysis_error naming the first observation <= 0, which has no log
        std::vector<double> log_series(const double* y, int64_t n);

        // exp of every value in place: forecasts and bounds of log y back on y's scale.
        //   ensures: +inf where exp overflows, +0 where it underflows, NaN stays NaN
        void exp_in_place(std::vector<double>& values);
    }
}

#endif
