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
            std::vector<double> estimate; // the screen's estimate, slot order, fitted scale
            double value = 0.0;           // the objective there
        };

        // Every ARMA(p, q) within limits with the terms of each entry of term_sets (in the
        // order term set, p, then q, as select_order fits them) judged without a search by
        // min_wrapper: three least_squares_refine steps from default_start, from
        // hannan_rissanen_start where there is one, and from the better (lower objective,
        // ties to the smaller p) of the screen's admissible estimates of the same term set
        // one AR or one MA order smaller, widened by a zero; then the rest of
        // max_least_squares_iterations from the lowest end of those, an admissible one
        // (roots of modulus admissible_root_modulus or more) before any other, ties to the
        // earlier start, unless it has stopped already. That is the estimate; a pure
        // autoregression with at most a mean takes its hannan_rissanen_start instead, where
        // there is one, its least-squares point. rank_by of the common sample from
        // observation limits.max_p on at the estimate gives the score. Marked fitted: the
        // keep best (admissible estimates ahead of the rest, then by score, ties in
        // candidate order), and every candidate of p + q <= 1 when fewer than keep
        // estimates are admissible, since a small model is the likeliest to be admissible
        // when fitted where the larger ones leave the unit circle. The candidates go through
        // run_each (which checks for cancellation before each, where the caller's does) in
        // waves of p + q, each wholly on one thread and once the two smaller ones it may
        // start from are screened, so the result is the same bits on any number of threads
        // and in any order of finishing.
        //   requires: y holds n finite doubles fitted as y_original * 2^-e; term_sets not
        //             empty; check_selection_limits passed for the largest candidate
        //   throws:   what run_each throws
        std::vector<screened_candidate> screen_candidates(const std::vector<model_spec>& term_sets,
                                                          const order_limits& limits,
                                                          const double* y, int64_t n, int e,
                                                          criterion rank_by, int64_t keep,
                                                          const index_runner& run_each = index_runner());

        // Marks fitted the keep best of screen's candidates not yet fitted, in the screen's
        // ranking (admissible estimates ahead of the rest, then by score, NaN last, ties in
        // candidate order).
        //   ensures: their indices, ascending; fewer than keep where fewer are left
        std::vector<size_t> mark_next(std::vector<screened_candidate>& screen, int64_t keep);
    }
}

#endif
