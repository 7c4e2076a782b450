#ifndef ARMAFIT_ANALYSIS_CHOICE_FIT_FROM_STARTS_H
#define ARMAFIT_ANALYSIS_CHOICE_FIT_FROM_STARTS_H

#include "analysis/fit_model.h"

#include <cstdint>
#include <functional>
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

        // Which fit of a candidate's starts it keeps.
        enum class start_choice
        {
            lowest_objective, // the lowest objective, whatever its roots
            admissible_first, // the lowest among the admissible fits when there is one; a
                              // start whose first call leaves the unit circle is not polished,
                              // and an inadmissible Hannan-Rissanen start is skipped once an
                              // admissible fit is kept
            admissible_first_unpruned // admissible_first, but a start whose first call agrees
                                      // with the admissible fit kept is not polished, every
                                      // Hannan-Rissanen start runs, and in an order selection a
                                      // candidate none of whose smaller fits is admissible keeps
                                      // its starts
        };

        // Starts that are asked for only when they are needed, after the others.
        typedef std::function<std::vector<labelled_start>()> later_starts;

        // m fitted from each start in turn (given, then those of later, called at most once
        // and only when the starts go on past the given ones) (fit_model: one min_wrapper call and the polish),
        // the one with the lowest objective kept; a start equal to an earlier one is skipped
        // and an objective that is NaN loses to any number. Ties keep the earlier start.
        // With admissible_first, a start whose first min_wrapper call ends with an AR or MA
        // root of modulus below 1 keeps that fit unpolished, any admissible fit (roots of
        // modulus admissible_root_modulus or more) beats any that is not, and the starts
        // stop once two fits have left the unit circle or two admissible ones agree on the
        // objective to 1e-10 relative; once an admissible fit is kept it skips (does not
        // count) a Hannan-Rissanen start whose own AR or MA roots are not admissible.
        // admissible_first_unpruned does the same without that skip, and a start
        // whose first call is admissible and agrees with the admissible fit kept so far is
        // that optimum found again: it stays unpolished, is not kept, and ends the starts.
        //   requires: given not empty; every start with free_parameters(m) values
        //   ensures:  the result's starts counts the fits that ran, start names the one kept
        //   throws:   std::bad_alloc when memory runs out; what check_cancel throws (called
        //             before each start's fit but the first, which the caller checks)
        fit_result fit_from_starts(const model_spec& m, const double* y, int64_t n,
                                   const std::vector<labelled_start>& given, bool polish,
                                   start_choice choice = start_choice::lowest_objective,
                                   const later_starts& later = later_starts());

        // Whether a fit (its objective and admissibility) beats the best so far as a
        // candidate's starts are compared: an admissible one beats any that is not, then the
        // lower objective wins; a NaN loses to any number, and a tie keeps the best.
        bool beats(double value, bool is_admissible, double best_value, bool best_admissible);

        // The parameters of smaller (in its slot order), a model like m with one AR or one
        // MA coefficient fewer, as a start for m: a zero in the slot of the coefficient it
        // lacks.
        //   requires: smaller has m's terms and p, q one below m's in exactly one
        std::vector<double> nested_start(const model_spec& smaller, const std::vector<double>& params,
                                         const model_spec& m);
    }
}

#endif
