#ifndef ARMAFIT_ANALYSIS_SEASONAL_SEASONAL_ADJUSTMENT_H
#define ARMAFIT_ANALYSIS_SEASONAL_SEASONAL_ADJUSTMENT_H

#include "mstl.h"
#include "reused_season_variance.h"
#include "stl.h"

#include "analysis/prediction_intervals.h"

#include <cstdint>
#include <string>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // How the season is taken out before the ARMA is fitted.
        enum class deseason_method
        {
            none,
            stl, // the seasonal component of a seasonal-trend decomposition subtracted
            mstl // the seasonal components of a decomposition with one or more periods
        };

        // The seasonal transforms of one analysis, applied in this order: log, then the
        // seasonal difference or the seasonal adjustment (never both), then the ordinary
        // differences of the request.
        struct seasonal_treatment
        {
            int32_t period = 0;        // S, observations per cycle; 0: no season
            int32_t seasonal_diff = 0; // D: differenced D times at lag S (0 or 1)
            deseason_method deseason = deseason_method::none;
            bool log = false;          // fit log y; forecasts are medians of y
            // Several periods, ascending, each once, and period 0 (last, so that
            // the brace lists of the fields above stay as they are); one period is always in
            // period alone. Kept apart so that every one-period path reads the very field it
            // read before and no caller that knows one period has to fill a list.
            std::vector<int32_t> periods;
        };

        // The span of the cycle-subseries smoother of the seasonal adjustment: 13 cycles, so
        // that the seasonal pattern of a decade or two of monthly data may drift slowly but
        // one odd year moves it little.
        const int32_t adjustment_seasonal_span = 13;

        // The name of a method in output: "none", "stl" or "mstl".
        const char* deseason_name(deseason_method m);

        // The periods of s: periods, or period alone; empty for no season.
        std::vector<int32_t> season_periods(const seasonal_treatment& s);

        // The fewest whole cycles the seasonal adjustment takes: its cycle-subseries smoother
        // fits a line, which through two values of a phase leaves no remainder, and the
        // remainder is what its intervals measure the noise by.
        const int64_t min_adjustment_cycles = 3;

        // The decomposition's options for the seasonal adjustment of a series of period S:
        // the seasonal span above, the other spans their defaults, no robustness passes.
        stl_options adjustment_options(int32_t S);

        // The decomposition's options for the MSTL adjustment at these periods: for each
        // period the settings of adjustment_options (seasonal span 13), so that one period
        // decomposes exactly as the STL adjustment does; with several, two passes and
        // cycle-subseries smoothers of degree 0.
        mstl_options mstl_adjustment_options(const std::vector<int32_t>& periods);

        // s with the periods of an MSTL adjustment that n observations hold fewer than
        // min_adjustment_cycles cycles of taken out (into dropped, ascending), the rest as
        // seasonal_treatment keeps them; s itself when it keeps none of them, so that
        // seasonal_fault says why. The decomposition drops a period below two cycles; the
        // adjustment asks for three, for the reason its intervals need them.
        //   ensures: dropped is empty unless s.deseason is mstl
        seasonal_treatment kept_periods(const seasonal_treatment& s, int64_t n,
                                        std::vector<int32_t>& dropped);

        // Whether the treatment transforms the series at all.
        bool transforms(const seasonal_treatment& s);

        // The name of the transforms for messages and output, e.g. "log, seasonal
        // difference at lag 12"; empty for none.
        std::string transform_name(const seasonal_treatment& s);

        // The observations that seasonal differencing takes: S D.
        int64_t seasonal_lost(const seasonal_treatment& s);

        // An empty string, or why s cannot be applied to n observations (a period below 2
        // with a seasonal step, D out of range, both a seasonal difference and an
        // adjustment, fewer than min_adjustment_cycles cycles for the adjustment (of the
        // shortest period with mstl), or too few observations for the difference; several
        // periods not ascending, or with anything but the MSTL adjustment).
        std::string seasonal_fault(const seasonal_treatment& s, int64_t n);

        // The series after the seasonal transforms, and what undoing them needs.
        struct adjusted_series
        {
            std::vector<double> logged;     // log y with log, else empty (y itself)
            std::vector<double> series;     // after the seasonal step, else empty (logged)
            std::vector<double> last_cycle; // with stl: the seasonal component of the last
                                            // S observations, oldest first
            std::vector<double> season_variance; // with stl: reused_season_variance of
                                                 // the decomposition, in that order, of
                                                 // the series times 2^-variance_exponent
            int variance_exponent = 0;           // scale_exponent of the series decomposed
            // With mstl: per period of season_periods(s), its seasonal component over its
            // last cycle, oldest first; and what reusing them adds to the variance, of the
            // series times 2^-variance_exponent.
            std::vector<std::vector<double>> last_cycles;
            season_reuse reuse;
        };

        // y (n finite doubles) transformed as s says.
        //   requires: seasonal_fault(s, n) is empty
        //   throws:   analysis_error for log with a value <= 0
        adjusted_series adjust(const double* y, int64_t n, const seasonal_treatment& s);

        // The series after log (y itself without it), and after the seasonal step.
        //   requires: a is what adjust gave for y
        //   ensures:  n, and n - seasonal_lost(s), values that live as long as a and y
        const double* logged_of(const adjusted_series& a, const double* y);
        const double* adjusted_of(const adjusted_series& a, const double* y);

        // The seasonal step and the log undone on forecasts of the logged series (already
        // seasonally integrated) and on their Gaussian bounds, in place: with stl each
        // bound's distance d from its forecast widened to sqrt(d^2 + z^2 v), v the season
        // variance of its phase and z the normal quantile of its level, and the seasonal
        // value of the same phase in the last cycle added; with log exp taken, which makes
        // the point forecasts medians of y and keeps the bounds' coverage exact. With mstl
        // the same with v = reuse_variance of the step and, in place of the one seasonal
        // value, the sum of each period's value of the step's phase (ascending periods).
        //   requires: a is what adjust gave with s; every band as long as forecast
        void restore(const seasonal_treatment& s, const adjusted_series& a,
                     std::vector<double>& forecast, std::vector<interval_band>& bands);
    }
}

#endif
