/*
 * Tests whether a differenced series is long enough for a model and words the refusal.
 */
#include "series_length.h"

namespace armafit
{
    namespace analysis
    {
        std::string too_short_for(const model_spec& m, int32_t diff, int64_t n)
        {
            const int64_t parameters = free_parameters(m) + 1;
            // With 4 parameters including sigma and diff = 1, n = 5 is refused and n = 6 passes.
            if (n - diff > parameters)
                return "";
            return "n = " + std::to_string(n) + " is too short for " + model_name(m, diff) + " (" +
                   std::to_string(parameters) + " parameters with sigma need " +
                   (diff > 0 ? "n - " + std::to_string(diff) : "n") + " > " +
                   std::to_string(parameters) + ")";
        }
    }
}
