#ifndef ARMAFIT_ANALYSIS_SEASONAL_SEASONAL_CHOICE_H
#define ARMAFIT_ANALYSIS_SEASONAL_SEASONAL_CHOICE_H

#include "cycle_spread.h"
#include "seasonal_adjustment.h"

#include "analysis/choice/fourier_pairs.h"
#include "analysis/choice/seasonal_means.h"
#include "analysis/choice/select_order.h"

#include <cstdint>
#include <string>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        struct analysis_request;

        // A seasonal strength at or above this is a season worth taking out.
        const double seasonal_strength_level = 0.64;

        // The level of the F test of the phase means that a season must also pass. The
        // strength alone cannot say how likely it is by chance: its decomposition follows
        // the noise the more closely the fewer the cycles (on white noise of two to three
        // cycles it is above 0.64 on three series in four or more), and on few cycles nothing else
        // checks the choice. The test's size is exact at any length, so on white noise,
        // or any trend the test allows plus white noise, a seasonal step is taken on at
        // most this share of series.
        const double phase_means_level = 0.05;

        // The orders searched when an option is scored on the held-out cycle: the choice
        // is of the transforms, and small models rank them as the full search does at a
        // fraction of its candidates.
        const order_limits holdout_order{2, 2, 2};

        // Where one of the cycle spreads is at least this many times the other, the series
        // says plainly whether its swing grows with its level, and the log is decided by it
        // rather than by one held-out cycle's forecasts, a noisy guide on short series.
        const double log_spread_ratio = 1.5;

        // How the log was decided.
        enum class log_decision
        {
            none,       // nothing was held out, so no option was scored
            scored,     // options with and without log were scored on the held-out cycle
            taken,      // level_cv >= log_spread_ratio * log_cv: only options with log
            left_out,   // log_cv >= log_spread_ratio * level_cv: only options without
            impossible, // a value <= 0: only options without
        };

        // The decision's name in reports: "none", "scored", "taken", "left out" or
        // "impossible".
        //   ensures: a static string
        const char* log_decision_name(log_decision d);

        // One way of taking the season out, and how well it forecast the held-out cycle.
        struct season_option
        {
            seasonal_treatment treatment;
            bool scored = false;    // false: the automatic search failed on the training part
            double mase = 0.0;      // mean |error| of the S forecasts over the training
                                    // part's in-sample seasonal naive mean |error|
            std::string failure;    // why it was not scored
            // Non-empty: the season taken by these Fourier terms instead, treatment then
            // holding the log alone; trials are the pair counts tried on the training part.
            std::vector<fourier_term> fourier;
            std::vector<fourier_trial> trials;
        };

        // The season tests of one period among several.
        struct period_measures
        {
            int32_t period = 0;      // the nearest whole period to cycle, where it is tested
            double cycle = 0.0;      // the period as listed, whole or not
            bool measured = false;   // false: fewer than two cycles, no strength or test
            double strength = 0.0;   // as in season_choice
            seasonal_means_f phase_means;
            bool seasonal = false;   // both passed: the period is taken out
            bool kept = false;       // among the periods the options take (see choose_seasons)
        };

        // How the automatic search decided the seasonal transforms.
        struct season_choice
        {
            // With several periods, each one's tests, ascending; the four fields below are
            // then those of the shortest period, and chosen is the MSTL adjustment at the
            // periods that passed, or nothing.
            std::vector<period_measures> periods;
            bool measured = false;   // false: fewer than two cycles, no strength or test
            double strength = 0.0;   // seasonal_strength of the decomposition of y
            seasonal_means_f phase_means; // of y, its trend's pieces a trend span long
            bool seasonal = false;   // strength >= seasonal_strength_level and the phase
                                     // means' p-value below phase_means_level
            bool held_out = false;   // the options were scored on a held-out cycle
            cycle_spread spread;     // of y, measured where held out
            log_decision log = log_decision::none; // set where held out
            std::vector<season_option> options; // in the order tried
            seasonal_treatment chosen;
            // Non-empty: the season is taken by these Fourier terms, chosen then holding
            // the log alone.
            std::vector<fourier_term> fourier;
        };

        // The seasonal transforms for the automatic search of y with request.period = S:
        // none unless the seasonal strength of the decomposition of y (adjustment_options)
        // is at least seasonal_strength_level and seasonal_means_test of y, with the
        // decomposition's trend span, rejects at phase_means_level; then the seasonal
        // difference (D = 1) or the STL adjustment, each without and (every value positive) with log, unless the
        // cycle spread of y decides the log by log_spread_ratio, whichever forecasts
        // y[n-S .. n-1] with the lowest MASE when analyse_series, automatic with request's
        // limits cut to holdout_order, fits y[0 .. n-S-1] with it; ties go to the earlier
        // option. With
        // too short a training part (under three cycles) the seasonal difference without
        // log, where at least 4 observations remain after it, else nothing.
        //   requires: y holds n finite doubles; request.period >= 2
        //   throws:   what request.cancel throws; std::bad_alloc
        season_choice choose_season(const double* y, int64_t n, const analysis_request& request,
                                    const index_runner& run_each);

        // The same for request.periods, several: each period tested as above, but on its
        // own season of the MSTL decomposition of y (mstl_adjustment_options; a period with
        // fewer than two cycles is not measured): the strength of that season against the
        // remainder, the phase means of y less the other seasons. The periods kept are
        // those that pass both with min_adjustment_cycles cycles; where none does but some
        // whose phase means reject (with as many cycles) have their strength below the
        // level and a cycle of the longest of them can be held out as below, all of those
        // whose phase means reject, and no season is one more option, scored last. None
        // kept, no season; else, scored as above on the last cycle of the longest kept,
        // the MASE's naive forecast a shortest cycle back: the MSTL adjustment at them, then
        // (exact methods only) Fourier terms at them with K per period chosen by
        // fourier_option, each without and (every value positive) with log unless the
        // cycle spread at the shortest of them decides; ties to the earlier option. With
        // request.cycle_periods (a period not whole) each is tested at its nearest whole
        // period and only the Fourier options (and no season) are scored. With fewer than
        // three of the longest cycles in the training part, nothing is scored and the
        // adjustment is taken without log, or Fourier terms with K chosen on all of y where
        // a period is not whole. Where every option fails: the adjustment without log at
        // whole periods, no season where a period is not whole or no season was an option.
        //   requires: y holds n finite doubles; request.periods ascending, each >= 2, or
        //             request.cycle_periods ascending, each > 2, their nearest whole
        //             periods distinct
        //   throws:   what request.cancel throws; std::bad_alloc
        season_choice choose_seasons(const double* y, int64_t n, const analysis_request& request,
                                     const index_runner& run_each);
    }
}

#endif
