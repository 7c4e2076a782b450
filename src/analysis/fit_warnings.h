#ifndef ARMAFIT_ANALYSIS_FIT_WARNINGS_H
#define ARMAFIT_ANALYSIS_FIT_WARNINGS_H

#include "analyse_series.h"

#include <cstdint>
#include <string>
#include <vector>

namespace armafit
{
    namespace analysis
    {
        // v in at most six significant digits, as the warnings and errors write numbers.
        std::string short_number(double v);

        // The warnings about fit f of the model differenced d times from start: a start
        // that was not searched, an AR root that is not stationary, an MA root that is not
        // invertible (each below 1.01), appended to warnings.
        void warn_about_fit(const fitted_model& f, const std::vector<double>& start, int32_t d,
                            std::vector<analysis_warning>& warnings);

        // The automatic search's warnings about its own choices in out, once the fit's
        // standard errors are known: a KPSS test near its level, a chosen model near a unit
        // root, a drift kept with |t| below 2, appended to warnings.
        void warn_about_choice(const analysis_result& out, std::vector<analysis_warning>& warnings);
    }
}

#endif
