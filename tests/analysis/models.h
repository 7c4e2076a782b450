#ifndef ARMAFIT_TESTS_ANALYSIS_MODELS_H
#define ARMAFIT_TESTS_ANALYSIS_MODELS_H

// Models named the short way in the tests' tables of cases.
#include "analysis/model_spec.h"

#include <cstdint>

namespace analysis_test
{
    // ARMA(p, q), with a mean or without, and no trend.
    inline armafit::analysis::model_spec arma(int32_t p, int32_t q, bool mean)
    {
        armafit::analysis::model_spec m;
        m.p = p;
        m.q = q;
        m.mean = mean;
        return m;
    }
}

#endif
