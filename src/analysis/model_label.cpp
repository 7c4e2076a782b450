#include "model_label.h"

namespace armafit
{
    namespace analysis
    {
        std::string model_label(const analysis_result& r)
        {
            const std::string season = transform_name(r.seasonal);
            return model_name(r.fit.model, r.diff) + (season.empty() ? "" : "; " + season);
        }
    }
}
