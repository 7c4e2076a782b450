#ifndef ARMAFIT_ANALYSIS_SEASONAL_FOURIER_SEASON_H
#define ARMAFIT_ANALYSIS_SEASONAL_FOURIER_SEASON_H

#include "analysis/choice/select_order.h"
#include "analysis/choice/fourier_pairs.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        struct analysis_request;

        // The Fourier terms for the seasons of y (m values) at these periods, log y first
        // where log: the errors' order (d, the constant, p and q) chosen once by the
        // automatic regression search with one pair per period and request's limits cut to
        // holdout_order, then the pairs by choose_fourier_pairs, each set scored by the
        // AICc of that order fitted by the exact likelihood with its terms, +inf where the
        // fit fails. Every trial is one analyse_series with fourier set and no horizon.
        //   requires: y holds m finite doubles (positive with log); periods ascending,
        //             each above 2; request.method exact
        //   throws:   analysis_error where the search at one pair per period fails; what
        //             request.cancel throws; std::bad_alloc
        fourier_choice choose_fourier_season(const double* y, int64_t m,
                                             const std::vector<double>& periods, bool log,
                                             const analysis_request& request,
                                             const index_runner& run_each);
    }
}

#endif
