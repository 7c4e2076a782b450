#ifndef ARMAFIT_ANALYSIS_ANALYSIS_WARNING_H
#define ARMAFIT_ANALYSIS_ANALYSIS_WARNING_H

#include <string>

namespace armafit
{
    namespace analysis
    {
        // What a warning is about. The text names the series' model and numbers; the kind
        // stays the same for every series, so that a front end can count and group them.
        // New kinds go at the end: front ends list the kinds in this order.
        enum class warning_kind
        {
            start_not_searched,      // the start is not finite or too large: no search ran
            too_short,               // no longer given: such a series is refused (too_short_for)
            not_stationary,          // an AR root of modulus below 1.01
            not_invertible,          // an MA root of modulus below 1.01
            no_standard_errors,      // the curvature at the fit gave none
            none_admissible,         // selection: every candidate has such a root
            candidate_not_estimable, // selection: a candidate's criterion is not a number
            kpss_near_level,         // automatic: a KPSS p-value within 0.01 of 0.05
            near_unit_root,          // automatic: the chosen model has a root below 1.05
            weak_drift,              // automatic: a drift kept with |t| < 2
            mase_undefined,          // backtest: a training part's naive errors are all 0
            period_dropped           // MSTL: a period with fewer than three cycles left out
        };

        // One warning about an analysis: its kind and one line for the user.
        struct analysis_warning
        {
            warning_kind kind;
            std::string text;
        };

        // Two warnings are the same when both their kind and their text are.
        inline bool operator==(const analysis_warning& a, const analysis_warning& b)
        {
            return a.kind == b.kind && a.text == b.text;
        }
    }
}

#endif
