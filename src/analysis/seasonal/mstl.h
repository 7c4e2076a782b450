#ifndef ARMAFIT_ANALYSIS_SEASONAL_MSTL_H
#define ARMAFIT_ANALYSIS_SEASONAL_MSTL_H

#include "stl.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // Several seasonal periods, each decomposed in turn by stl. Integer periods only.
        struct mstl_options
        {
            std::vector<int32_t> periods;  // observations per cycle of each season, each >= 2
            int32_t iterate = 2;           // passes over all the periods (one period: 1 pass)
            // Seasonal span of the k-th period in ascending order (k from 0): empty, 7 + 4 (k + 1);
            // one value, that value for every period; else seasonal[k].
            std::vector<int32_t> seasonal;
            // Every other span, degree and loop of each stl; its period and seasonal are set per
            // period. The seasonal degree is 0, as in a plain call of R's stl, our peer.
            stl_options stl = [] {
                stl_options o;
                o.seasonal_degree = 0;
                return o;
            }();
        };

        // y = seasonal[0] + seasonal[1] + ... + trend + remainder.
        struct mstl_decomposition
        {
            std::vector<int32_t> periods;              // those kept, ascending
            std::vector<std::vector<double>> seasonal; // one per kept period, in that order
            std::vector<double> trend;                 // the trend of the last stl
            std::vector<double> remainder;             // y - seasonal[0] - ... - trend, in that order
        };

        // The decomposition of y into a trend, one season per period and a remainder: the periods
        // sorted ascending; periods with fewer than two full cycles (2 period >= n) dropped; each
        // season then the stl season of y less the other seasons found so far, the periods taken
        // in turn, the whole repeated options.iterate times (once for a single period, so that it
        // is stl itself).
        //   requires: y holds n finite doubles
        //   ensures:  result.periods are the kept periods ascending; the vectors hold n values
        //   throws:   analysis_error for no periods, a period below 2, an iterate below 1, too few
        //             seasonal spans, a series too short for every period, and whatever stl
        //             refuses (spans out of range, a value that is not finite)
        mstl_decomposition mstl(const double* y, int64_t n, const mstl_options& options);
    }
}

#endif
