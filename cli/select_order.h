#ifndef ARMAFIT_CLI_SELECT_ORDER_H
#define ARMAFIT_CLI_SELECT_ORDER_H

#include "fit_model.h"

#include <cstdint>
#include <vector>

namespace armafit_cli
{
    // One candidate of --select, judged on the common sample of observations P .. n-1.
    struct candidate
    {
        fit_result fit;
        int64_t observations = 0; // n - P, the size of the common sample
        double sum_of_squares = 0.0;
        double sigma = 0.0;        // sqrt(S' / (n - P))
        double log_likelihood = 0.0;
        double aic = 0.0;          // -2 L' + 2 (k + 1)
        double bic = 0.0;          // -2 L' + (k + 1) ln(n - P)
    };

    // The common-sample measures of a fitted model: residuals from armafit::evaluate at
    // the fitted values, summed in ascending observation order from observation P on.
    //   requires: P >= f.model.p; y as fitted
    //   ensures:  with P >= n every measure is NaN
    candidate judge_on_common_sample(const fit_result& f, const std::vector<double>& y,
                                     int32_t P);

    // Fits every ARMA(p, q), p <= P, q <= Q, with the deterministic terms of terms, each
    // from default_start, and returns them ranked by the criterion, best first (ties and
    // NaN keep the order p, then q; NaN last). Shows "fits done / total" on standard
    // error when it is a terminal and the work has taken over a second.
    std::vector<candidate> select_order(const model_spec& terms, int32_t P, int32_t Q,
                                        const std::vector<double>& y, bool polish,
                                        bool by_aic);
}

#endif
