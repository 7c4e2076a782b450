#ifndef ARMAFIT_ANALYSIS_MODEL_SPEC_H
#define ARMAFIT_ANALYSIS_MODEL_SPEC_H

#include "model/evaluation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // Which model to fit: the orders and the three deterministic terms.
        struct model_spec
        {
            int32_t p = 0;
            int32_t q = 0;
            bool mean = false;
            bool drift = false;
            bool quadratic = false;
        };

        // k: p + q + one slot for each deterministic term that is on.
        int64_t free_parameters(const model_spec& m);

        // The name of each slot in the library's order: ar1 .. arp, ma1 .. maq, mean,
        // drift, quadratic (absent terms take no slot).
        //   ensures: free_parameters(m) names
        std::vector<std::string> parameter_names(const model_spec& m);

        // "ARMA(1,1) with mean and drift", or "ARIMA(1,1,1) with mean" when the model is
        // fitted to the series differenced d > 0 times.
        std::string model_name(const model_spec& m, int32_t d = 0);

        // The slot of the first deterministic term (mean, else drift, else quadratic): p + q.
        int64_t first_term_slot(const model_spec& m);

        // The model's coefficients read from params in the slot order of parameter_names.
        //   requires: params holds free_parameters(m) doubles and outlives the result
        coefficients model_coefficients(const model_spec& m, const double* params);
    }
}

#endif
