#ifndef ARMAFIT_ANALYSIS_CRITERIA_H
#define ARMAFIT_ANALYSIS_CRITERIA_H

#include <cstdint>

namespace armafit
{
    namespace analysis
    {
        enum class criterion
        {
            aic,
            aicc,
            bic
        };

        // "aic", "aicc" or "bic".
        const char* criterion_name(criterion c);

        // 2 value + 2 (k + 1): sigma counts as a parameter.
        double aic(double neg_log_likelihood, int64_t k);

        // 2 value + (k + 1) ln n.
        double bic(double neg_log_likelihood, int64_t k, int64_t n);

        // A fit judged on the common sample of observations P .. n-1 of the fitted series.
        struct common_sample
        {
            int64_t observations = 0;    // n - P
            double sum_of_squares = 0.0; // S' of the one-step residuals there
            double sigma = 0.0;          // sqrt(S' / (n - P))
            double log_likelihood = 0.0; // maximised Gaussian log-likelihood of them
            double aic = 0.0;            // -2 L' + 2 (k + 1)
            double aicc = 0.0;           // aic + 2 (k + 1)(k + 2) / (n - P - k - 2); +inf
                                         // when n - P <= k + 2
            double bic = 0.0;            // -2 L' + (k + 1) ln(n - P)
        };

        // The measure of c that criterion rank_by names.
        double criterion_value(const common_sample& c, criterion rank_by);

        // The common-sample measures from the residuals e (as evaluate() wrote them, with
        // offset M) of a series that was fitted as y * 2^-e_scale; S' and sigma' are scaled
        // back exactly, L' is shifted by (n - P) e_scale ln 2, so every measure is on the
        // original scale. Sums in ascending observation order from observation P on.
        //   requires: P >= the model's p; e holds n + M residuals
        //   ensures:  with P >= n every measure is NaN
        common_sample judge_on_common_sample(const double* e, int64_t M, int64_t n, int64_t P,
                                             int64_t k, int e_scale);
    }
}

#endif
