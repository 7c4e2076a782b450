#ifndef ARMAFIT_ANALYSIS_LJUNG_BOX_H
#define ARMAFIT_ANALYSIS_LJUNG_BOX_H

#include <cstdint>

namespace armafit
{
    namespace analysis
    {
        // The Ljung-Box test of m residuals for autocorrelation up to lag h.
        struct ljung_box_test
        {
            bool available = false; // false: fewer than 5 residuals, or all equal
            int64_t lag = 0;        // h = min(10, m / 5)
            int64_t df = 0;         // h - fitted ARMA coefficients
            double statistic = 0.0; // Q = m (m + 2) sum_k r_k^2 / (m - k)
            double p_value = 0.0;   // P(chi^2_df > Q) (Boost.Math); NaN when df < 1
        };

        // Q of r[0 .. m-1] with r_k the lag-k autocorrelation about their mean, every sum
        // in index order; the p-value removes fitted_coefficients (p + q) degrees of
        // freedom.
        //   requires: m >= 0, fitted_coefficients >= 0
        ljung_box_test ljung_box(const double* r, int64_t m, int64_t fitted_coefficients);

        // ljung_box of the exact likelihood's innovations v[0 .. n-1] each divided by the
        // square root of its variance F, in order, the gaps (NaN in v) left out.
        //   requires: v and F hold n values
        ljung_box_test standardized_ljung_box(const double* v, const double* F, int64_t n,
                                              int64_t fitted_coefficients);
    }
}

#endif
