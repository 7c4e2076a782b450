#ifndef ARMAFIT_ANALYSIS_LIKELIHOOD_KALMAN_FILTER_H
#define ARMAFIT_ANALYSIS_LIKELIHOOD_KALMAN_FILTER_H

#include "arma_state_space.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // What the filter leaves: the sums of the concentrated likelihood and the state
        // predicted for the observation after the last.
        struct filter_output
        {
            int64_t observed = 0;       // values that were not gaps
            double sum_of_squares = 0.0; // S = sum of v_t^2 / F_t, in ascending t
            double sum_log_f = 0.0;     // sum of ln F_t, in ascending t
            std::vector<double> state;      // a_(n|n-1), r values
            std::vector<double> covariance; // P_(n|n-1), row-major r x r
        };

        // The deterministic part taken from each value before it is filtered:
        // x_i = w_i - t delta - (t gamma) t - mu, t = i + M.
        struct trend_terms
        {
            double mu = 0.0;
            double delta = 0.0;
            double gamma = 0.0;
            int64_t M = 0;
        };

        // The Kalman filter under s of the zero-mean series x[0 .. n-1], x formed from
        // w[0 .. n-1] and terms as each value is reached, from the state's stationary
        // covariance P0. A NaN is a gap: the state is predicted across it and
        // nothing enters the sums. Once the predicted covariance is R R' to within 1e-13
        // (an invertible MA part reaches it; an AR(p) after p values), F_t = 1 and the gain
        // is R, so the covariance updates stop until a gap restarts them. sum ln F_t is
        // taken as the logarithm of the F_t's running product, one logarithm for each
        // stretch of steps whose product stays below 2^500.
        //   requires: P0 from stationary_covariance(s, ...); w holds n doubles
        //   ensures:  with innovations non-null, innovations[t] = v_t, the one-step
        //             prediction error, and with variances non-null variances[t] = F_t, its
        //             variance in units of sigma^2; both NaN at a gap
        filter_output kalman_filter(const arma_state_space& s, const std::vector<double>& P0,
                                    const double* w, int64_t n, const trend_terms& terms,
                                    double* innovations = nullptr,
                                    double* variances = nullptr);

        // What the filter of several series alike leaves: the sums of each series, the
        // count and sum ln F_t they share, and the states side by side.
        struct column_filter_output
        {
            int64_t observed = 0;
            std::vector<double> sum_of_squares; // k values, series j's S at j
            double sum_log_f = 0.0;
            std::vector<double> state;      // a_(n|n-1), series j's i-th element at i * k + j
            std::vector<double> covariance; // P_(n|n-1), row-major r x r
        };

        // The Kalman filter of k zero-mean series under one state space, x[t * k + j] series
        // j at time t, the series sharing their gaps. P_t, F_t and the gains depend on the
        // gaps alone, so they are computed once and each step's gain is applied to every
        // series, the loop over series innermost. Each series gets the same operations in
        // the same order as kalman_filter on it alone with no trend terms, so the same bits.
        //   requires: P0 from stationary_covariance(s, ...); k >= 1; x holds n k doubles,
        //             row t NaN in every series or in none
        //   ensures:  with innovations non-null, innovations[t * k + j] = v_t of series j,
        //             and with variances non-null variances[t] = F_t; both NaN at a gap.
        //             innovations may be x itself: row t is read before it is written
        column_filter_output kalman_filter_columns(const arma_state_space& s,
                                                   const std::vector<double>& P0,
                                                   const double* x, int64_t n, int64_t k,
                                                   double* innovations = nullptr,
                                                   double* variances = nullptr);
    }
}

#endif
