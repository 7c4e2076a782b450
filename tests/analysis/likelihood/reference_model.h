#ifndef ARMAFIT_TESTS_ANALYSIS_LIKELIHOOD_REFERENCE_MODEL_H
#define ARMAFIT_TESTS_ANALYSIS_LIKELIHOOD_REFERENCE_MODEL_H

// The long-double reference's model read from the library's slot order (ar1 .. arp,
// ma1 .. maq, mean, drift, quadratic), so a table of cases states each model once.
#include "dense_gaussian.h"

#include "analysis/model_spec.h"

#include <vector>

namespace likelihood_test
{
    inline dense_model dense_model_of(const armafit::analysis::model_spec& m,
                                      const std::vector<double>& params)
    {
        dense_model d;
        size_t k = 0;
        for (int32_t j = 0; j < m.p; ++j)
            d.phi.push_back(params[k++]);
        for (int32_t j = 0; j < m.q; ++j)
            d.theta.push_back(params[k++]);
        if (m.mean)
            d.mu = params[k++];
        if (m.drift)
            d.delta = params[k++];
        if (m.quadratic)
            d.gamma = params[k++];
        return d;
    }

    inline armafit::analysis::model_spec model(int32_t p, int32_t q, bool mean,
                                               bool drift = false, bool quadratic = false)
    {
        armafit::analysis::model_spec m;
        m.p = p;
        m.q = q;
        m.mean = mean;
        m.drift = drift;
        m.quadratic = quadratic;
        return m;
    }
}

#endif
