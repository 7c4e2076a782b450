#ifndef ARMAFIT_ANALYSIS_ERROR_H
#define ARMAFIT_ANALYSIS_ERROR_H

#include <stdexcept>
#include <string>

namespace armafit
{
    namespace analysis
    {
        // A request that cannot be carried out as asked (orders beyond what the series can
        // estimate, a bad level or difference order, starting values of the wrong count).
        // The message is one line for the user; nothing was fitted.
        struct analysis_error : std::invalid_argument
        {
            explicit analysis_error(const std::string& message) : std::invalid_argument(message) {}
        };
    }
}

#endif
