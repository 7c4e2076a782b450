#ifndef ARMAFIT_ANALYSIS_CHOICE_AUTOMATIC_SEARCH_H
#define ARMAFIT_ANALYSIS_CHOICE_AUTOMATIC_SEARCH_H

#include "candidate_screen.h"
#include "kpss.h"
#include "select_order.h"

#include "analysis/model_spec.h"

#include <cstdint>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // Below this root modulus a chosen model is close enough to a unit root to warn.
        const double near_unit_root_modulus = 1.05;

        // A KPSS p-value this close to kpss_level makes the choice of d a near thing.
        const double kpss_margin = 0.01;

        // How many candidates a fast search fits in full: the screen's estimates are close
        // enough to the optimum that the best few hold the best fit.
        const int64_t screen_keep = 3;

        // Which candidates the automatic search fits in full.
        enum class search_kind
        {
            fast,      // those screen_candidates marks, each from its estimate
            exhaustive // every one
        };

        // "fast" or "exhaustive".
        const char* search_kind_name(search_kind kind);

        // How the automatic search chose d, and the orders it searched.
        struct automatic_choice
        {
            int32_t max_diff = 2;
            std::vector<kpss_test> kpss; // kpss[i] tests the series differenced i times
            int32_t diff = 0;
            order_limits wanted;         // the orders asked for
            order_limits searched;       // those the series' length allowed
            bool constant_tried = false; // a mean (d = 0) or drift (d = 1) fitted both ways
            bool constant_kept = false;  // the best model has it
            search_kind search = search_kind::fast;
            std::vector<screened_candidate> screen; // fast: every candidate as screened
        };

        // d: the fewest differences, at most max_diff, after which the KPSS test does not
        // reject level stationarity at kpss_level; the tests made, in order, go in kpss.
        // Stops early where the differenced series is too short (below 3) to test.
        //   requires: y holds n > max_diff finite doubles, 0 <= max_diff <= 2; y[0] is
        //             observation first + 1 of the series as given
        //   throws:   analysis_error from difference when a difference overflows
        automatic_choice choose_differencing(const double* y, int64_t n, int32_t max_diff,
                                             int64_t first = 0);

        // The constant choices at d: without and with a mean (d = 0: the level; d = 1: the
        // mean of the differences, a drift), only without at d = 2.
        std::vector<model_spec> constant_choices(int32_t d);

        // wanted cut to p + q <= long_autoregression_order(n) = trunc(10 log10 n) (34 for
        // n = 3000), then further (p + q first, then the larger of max_p, max_q) until the
        // largest candidate, with the constant when with_constant and sigma, has fewer
        // parameters than the n - max_p observations of the common sample; a cut brings
        // max_p and max_q down to the new max_total.
        //   ensures: max_p = max_q = 0 when even that does not fit; the caller then checks
        order_limits limits_for_length(const order_limits& wanted, bool with_constant, int64_t n);
    }
}

#endif
