#ifndef ARMAFIT_ANALYSIS_SERIES_LENGTH_H
#define ARMAFIT_ANALYSIS_SERIES_LENGTH_H

#include "model_spec.h"

#include <cstdint>
#include <string>

namespace armafit
{
    namespace analysis
    {
        // Why model m cannot be fitted to n observations differenced diff times, as one line
        // for the user; "" when it can. Its k parameters and sigma need more than k + 1
        // observations: with fewer the fit is exact, sigma comes out near zero and the
        // intervals have no width, a result that means nothing.
        //   requires: 0 <= diff
        std::string too_short_for(const model_spec& m, int32_t diff, int64_t n);
    }
}

#endif
