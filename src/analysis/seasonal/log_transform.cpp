#include "log_transform.h"

#include "analysis/analysis_error.h"
#include "model/cr_log.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace armafit
{
    namespace analysis
    {
        std::vector<double> log_series(const double* y, int64_t n)
        {
            std::vector<double> z(static_cast<size_t>(n));
            for (int64_t i = 0; i < n; ++i)
            {
                if (!(y[i] > 0.0))
                {
                    char value[32];
                    std::snprintf(value, sizeof value, "%.6g", y[i]);
                    throw analysis_error("the log transform needs positive values: observation " +
                                         std::to_string(i + 1) + " is " + value);
                }
                z[static_cast<size_t>(i)] = cr_log(y[i]);
            }
            return z;
        }

        void exp_in_place(std::vector<double>& values)
        {
            // The fit never sees these values, so the platform's exp (a few ulps at worst)
            // changes no fitted bit, only the last digits of what is printed.
            for (double& v : values)
                v = std::exp(v);
        }
    }
}
