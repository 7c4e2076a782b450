#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_EXACT_LIKELIHOOD_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_EXACT_LIKELIHOOD_H

#include "kalman_filter.h"
#include "analysis/model_spec.h"

#include <cstdint>

namespace armafit
{
    namespace analysis
    {
        // One evaluation of the exact likelihood, sigma^2 concentrated out.
        struct exact_evaluation
        {
            double value = 0.0;    // -log L = (m ln(S / m) + sum ln F_t + m (1 + ln 2 pi)) / 2
            double sigma = 0.0;    // sqrt(S / m), m the observed values
            int64_t observed = 0;  // m
            bool stationary = true; // false: the AR part has no stationary covariance and
                                    // value is +inf, sigma NaN
            filter_output filter;   // the filter's sums and final state
        };

        // The exact Gaussian negative log-likelihood of model m with the coefficients in
        // params (slot order, as for the conditional fit) on the series w[0 .. n-1], NaN at
        // gaps: the ARMA is that of w_s - mu - delta t - gamma t^2, with the time index
        // t = s + max(q - p, 0) of the conditional fit, so that the two methods'
        // coefficients mean the same. Logarithms are the library's correctly rounded one.
        //   requires: params holds free_parameters(m) values; w holds n doubles
        //   ensures:  innovations and variances as kalman_filter writes them (when the AR
        //             part is stationary)
        exact_evaluation exact_likelihood(const model_spec& m, const double* params,
                                          const double* w, int64_t n,
                                          double* innovations = nullptr,
                                          double* variances = nullptr);

        // -log L with sigma^2 concentrated out, from the filter's sums over observed values:
        // (N ln(S/N) + sum ln F_t + N (1 + ln 2 pi)) / 2, in that order.
        //   requires: observed >= 1
        double concentrated_neg_log_likelihood(double sum_of_squares, int64_t observed,
                                               double sum_log_f);
    }
}

#endif
