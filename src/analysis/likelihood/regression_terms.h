#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_REGRESSION_TERMS_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_REGRESSION_TERMS_H

#include <cstdint>
#include <string>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // Regressors beside a series: rows x columns doubles, column after column, and a
        // name for each column.
        struct regressors
        {
            int64_t rows = 0;
            int64_t columns = 0;
            std::vector<double> values; // values[j * rows + t]: column j at time t
            std::vector<std::string> names;
        };

        // One coefficient of a regression as reported: its column's name, the estimate and
        // its standard error (NaN when it has none).
        struct regression_coefficient
        {
            std::string name;
            double value = 0.0;
            double se = 0.0;
        };

        // The regression y_t = beta' x_t + eta_t as the model sees it: y and each regressor
        // column differenced alike, (1 - B)^d (1 - B^S)^D, so that eta's differences are
        // the ARMA.
        struct regression_design
        {
            int64_t n = 0;              // differenced values
            int64_t m = 0;              // regressors
            std::vector<double> w;      // differenced y, NaN at gaps
            std::vector<double> x;      // differenced columns, x[j * n + t], NaN where w is
            std::vector<std::string> names;
        };

        // Refuses regressors that do not fit y[0 .. nb-1]: a count of values or names that
        // does not match rows and columns, rows other than nb, or a value that is not a
        // finite number where y is observed (NaN in y is a gap; there a regressor may be
        // anything). Rows and columns are named from 1.
        //   throws: analysis_error naming the column and row at fault
        void check_regressors(const regressors& x, const double* y, int64_t nb);

        // The design of y[0 .. nb-1] (NaN at gaps) on x, differenced d times and D times at
        // lag S, after check_regressors.
        //   requires: d >= 0; D in {0, 1}, S >= 1 when D = 1
        //   throws:   analysis_error from check_regressors; when nb is not above d + S D;
        //             when no more differenced values are observed than there are
        //             regressors; when a column is, after differencing and on the observed
        //             values, a linear combination of those before it (see least_squares),
        //             naming it; from differencing that overflows
        regression_design regression_design_of(const double* y, int64_t nb, const regressors& x,
                                               int32_t d, int32_t S, int32_t D);
    }
}

#endif
