#ifndef ARMAFIT_ANALYSIS_CHOICE_FIT_FROM_STARTS_H
#define ARMAFIT_ANALYSIS_CHOICE_FIT_FROM_STARTS_H

#include "analysis/fit_model.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // One start of a fit and where it came from.
        struct labelled_start
        {
            start_kind kind = start_kind::default_start;
            std::vector<double> values;
        };

        // m fitted from each start in turn (fit_model: one min_wrapper call and the polish),
        // the one with the lowest objective kept; a start equal to an earlier one is skipped
        // and an objective that is NaN loses to any number. Ties keep the earlier start.
        //   requires: starts not empty, each with free_parameters(m) values
        //   ensures:  the result's starts counts the fits that ran, start names the one kept
        //   throws:   std::bad_alloc when memory runs out; what check_cancel throws (called
        //             before each start's fit)
        fit_result fit_from_starts(const model_spec& m, const double* y, int64_t n,
                                   const std::vector<labelled_start>& starts, bool polish);

        // The parameters of smaller, a fit of m with one AR or one MA coefficient fewer, as a
        // start for m: a zero in the slot of the coefficient it lacks.
        //   requires: smaller.model has m's terms and p, q one below m's in exactly one
        std::vector<double> nested_start(const fit_result& smaller, const model_spec& m);
    }
}

#endif
