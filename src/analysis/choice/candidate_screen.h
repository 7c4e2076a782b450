#ifndef ARMAFIT_ANALYSIS_CHOICE_CANDIDATE_SCREEN_H
#define ARMAFIT_ANALYSIS_CHOICE_CANDIDATE_SCREEN_H

#include "select_order.h"

#include "analysis/criteria.h"
#include "analysis/model_spec.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // One candidate as the screen judged it, before (or instead of) its fit.
        struct screened_candidate
        {
            model_spec model;
            double score = 0.0;      // the criterion on the common sample at the screen's
                                     // estimate; NaN when it is not a number
            bool admissible = false; // that estimate's roots are admissible
            bool fitted = false;     // chosen to be fitted in full
        };

        // Every ARMA(p, q) within limits with the terms of each entry of term_sets (in the
        // order term set, p, then q, as select_order fits them) judged without a search:
        // the Hannan-Rissanen estimate (default_start where there is none) gives the
        // residuals, and rank_by of the common sample from observation limits.max_p on
        // gives the score. Marked fitted: the keep best (those with admissible estimates
        // ahead of the rest, then by score, ties in candidate order), the best one's
        // neighbours (one AR or MA order more or fewer, and the other constant choice) and
        // every candidate of p + q <= 1.
        //   requires: y holds n finite doubles fitted as y_original * 2^-e; term_sets not
        //             empty; check_selection_limits passed for the largest candidate
        std::vector<screened_candidate> screen_candidates(const std::vector<model_spec>& term_sets,
                                                          const order_limits& limits,
                                                          const double* y, int64_t n, int e,
                                                          criterion rank_by, int64_t keep);

        // Marks for a fit (in fit_only, and fitted in screen) the candidates next to best
        // that are not yet marked: one AR or MA order more or fewer, one of each more or
        // fewer together, and best's order with the other constant choice.
        //   requires: fit_only has one entry per entry of screen
        //   ensures:  true when it marked any
        bool widen_around(const model_spec& best, std::vector<screened_candidate>& screen,
                          std::vector<char>& fit_only);
    }
}

#endif
